/*
 * Locates the save file and reads it into a progress record. The inner reader checks the size,
 * loads the bytes and decodes them, reporting a state with an error text; the outer one builds its
 * own codec and reduces that to an optional record.
 */
#include "data/SaveFile.h"

#include "data/SaveCodec.h"
#include "platform/core/AtomicFile.h"

namespace game {

std::filesystem::path saveFilePath(const std::filesystem::path& dataDir) {
    return dataDir / kSaveFileName;
}

std::filesystem::path backupPath(const std::filesystem::path& saveFile) {
    std::filesystem::path p = saveFile;
    // Appends to the file name itself; the / operator would add a path component instead.
    p += kBackupSuffix;
    return p;
}

SaveFileRead readSaveFile(const SaveCodec& codec, const std::filesystem::path& file) {
    SaveFileRead r;
    // A file far larger than any save is refused before it is read into memory.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // If the size cannot be had, as with a missing file, the read below decides the outcome.
    if (!ec && size > SaveCodec::limits().maxBytes) {
        r.state = SaveFileState::Unreadable;
        r.error = "the file is " + std::to_string(size) + " bytes, more than the " +
                  std::to_string(SaveCodec::limits().maxBytes) + " a save file may have";
        return r;
    }
    hv::ReadFileResult bytes = hv::readWholeFile(file);
    if (bytes.missing) return r;
    // Set ahead of the checks, so each early return below reports Unreadable and only a finished
    // decode changes it.
    r.state = SaveFileState::Unreadable;
    if (!bytes) {
        r.error = bytes.error;
        r.notRegular = bytes.notRegular;
        return r;
    }
    SaveDecodeResult decoded = codec.decode(bytes.bytes);
    if (!decoded.ok) {
        r.error = decoded.error.message();
        return r;
    }
    r.state = SaveFileState::Loaded;
    r.data = std::move(decoded.data);
    r.notes = std::move(decoded.notes);
    return r;
}

// An empty result with an empty `error` means there is no save file; with text in `error`, the
// codec or the file failed.
std::optional<GameData> readSaveFile(const hv::Registry& registry, const std::filesystem::path& dataDir,
                                     std::string& error) {
    error.clear();
    SaveCodec codec(registry);
    if (!codec.ok()) {
        error = codec.error();
        return std::nullopt;
    }
    SaveFileRead r = readSaveFile(codec, saveFilePath(dataDir));
    switch (r.state) {
        case SaveFileState::Loaded:
            return std::move(r.data);
        case SaveFileState::Missing:
            return std::nullopt;
        case SaveFileState::Unreadable:
            error = saveFilePath(dataDir).string() + ": " + r.error;
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace game
