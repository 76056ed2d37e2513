// The save file of a data folder: where it is and what it holds, read without changing anything
// on disk (the console's view of a device's progress; DataManager adds the recovery).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/GameData.h"

namespace hv {
class Registry;
}

namespace game {

class SaveCodec;

inline constexpr std::string_view kSaveFileName = "gameData0019.dat";
// Suffix of the previous generation kept beside the save file.
inline constexpr std::string_view kBackupSuffix = ".bak";
// Tag in the name a save file gets when it cannot be read and is moved aside.
inline constexpr std::string_view kUnreadableTag = "unreadable";

std::filesystem::path saveFilePath(const std::filesystem::path& dataDir);
std::filesystem::path backupPath(const std::filesystem::path& saveFile);

enum class SaveFileState : uint8_t { Missing, Loaded, Unreadable };

struct SaveFileRead {
    SaveFileState state = SaveFileState::Missing;
    GameData data;                   // Loaded: the record; otherwise the defaults
    std::vector<std::string> notes;  // Loaded: members skipped and fields missing
    std::string error;               // Unreadable: why, with the byte offset for a damaged stream
    bool notRegular = false;         // Unreadable: no regular file is there; it must be left alone
};

// Reads one save file (the file itself, not a data folder).
SaveFileRead readSaveFile(const SaveCodec& codec, const std::filesystem::path& file);

// The save file of `dataDir`: the record, or nothing with `error` empty when there is no file,
// or nothing with `error` saying why the file cannot be read.
std::optional<GameData> readSaveFile(const hv::Registry& registry, const std::filesystem::path& dataDir,
                                     std::string& error);

}  // namespace game
