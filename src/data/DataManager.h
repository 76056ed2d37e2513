// Reads and writes the progress record to the save file of the world's data folder. Placed beside
// each screen controller that saves or loads; each calls Initialize once when its screen starts.
//
// Saving replaces the file atomically (a temporary file in the same folder, flushed, renamed over
// the old one, then the folder flushed) and keeps the replaced file as "gameData0019.dat.bak", so a
// crash or a full disk during a save never costs the player's progress. A file that exists but
// cannot be read is never overwritten: it is moved aside to a name with the date and time, and
// Load falls back to the backup generation, else to the defaults. Every number of the record is
// held to its range (GameData::rangeOf) on the way in and on the way out, each correction logged.
//
// `dataPath` can be set from a scene or the console, so only a regular file (or nothing) in the
// device's data folder is ever read, moved aside or replaced: a path outside it (also through a
// link), a folder, a device, a named pipe or a link at the path is refused and nothing is changed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "data/GameData.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Behaviour.h"

namespace game {

class SaveCodec;

class DataManager : public hv::Behaviour {
public:
    DataManager();
    ~DataManager() override;

    // Full path of the save file; set by Initialize.
    std::string dataPath;

    void Initialize();
    void Save(const GameData& gameData);
    GameData Load();

    // Called with the finished temporary file just before it replaces the save file, so a test can
    // stop the process at the moment a crash would do most harm.
    std::function<void(const std::filesystem::path& temporary)> beforeReplace;

    static void reflect(hv::ClassBuilder<DataManager>& c);

private:
    const SaveCodec* codec();
    bool ensurePath(const char* operation);
    // Ok when `file` may be used as a save file of the device's data folder.
    hv::IoStatus usable(const std::filesystem::path& file);
    // Moves an unusable file aside and logs it; false when it could not be moved.
    bool setAside(const std::filesystem::path& file, const std::string& fault);
    // A record read from `file` with every number clamped into its range (each change logged).
    GameData keptInRange(GameData data, const std::filesystem::path& file);

    std::unique_ptr<SaveCodec> codec_;
};

}  // namespace game
