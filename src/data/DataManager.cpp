/*
 * Moves the progress record between memory and the save file, with a backup file behind it. Save
 * and Load both first make sure of a path and a working codec, then check that the files may be
 * used before touching them. Save reads the present file before replacing it, and Load tries the
 * main file, then the backup, then the defaults. Failures are logged and not returned, so a caller
 * of Save learns nothing from it and a caller of Load always gets a record.
 */
#include "data/DataManager.h"

#include "data/SaveCodec.h"
#include "data/SaveFile.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DataLocations.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

namespace fs = std::filesystem;

DataManager::DataManager() = default;
DataManager::~DataManager() = default;

void DataManager::reflect(hv::ClassBuilder<DataManager>& c) {
    c.field("dataPath", &DataManager::dataPath).method("Initialize", &DataManager::Initialize);
}

// Built on first use and kept even when it is not ok, so the fault is logged once and later calls
// just return null.
const SaveCodec* DataManager::codec() {
    if (!codec_) {
        codec_ = std::make_unique<SaveCodec>(world().registry());
        if (!codec_->ok()) world().log().error("DataManager: " + codec_->error());
    }
    return codec_->ok() ? codec_.get() : nullptr;
}

void DataManager::Initialize() {
    const fs::path& dir = world().dataDir();
    if (dir.empty()) {
        // An empty dataPath is how ensurePath learns that there is nowhere to save.
        dataPath.clear();
        world().log().error("DataManager: the device has no data folder; progress cannot be saved or loaded");
        return;
    }
    dataPath = saveFilePath(dir).string();
}

// Initializes only when the path is empty, so one set beforehand is kept. It is still false
// afterwards when the world has no data folder.
bool DataManager::ensurePath(const char* operation) {
    if (dataPath.empty()) {
        world().log().warning(std::string("DataManager: ") + operation +
                              " before Initialize; initializing now");
        Initialize();
    }
    return !dataPath.empty();
}

hv::IoStatus DataManager::usable(const fs::path& file) {
    return hv::checkDataFile(world().dataDir(), file);
}

// The result matters to Save, which must not write over a file that stayed in place; Load goes on
// to the backup either way.
bool DataManager::setAside(const fs::path& file, const std::string& fault) {
    hv::MoveAsideResult moved = hv::moveAside(file, kUnreadableTag);
    if (!moved) {
        world().log().error("Save file " + file.string() + " cannot be read (" + fault +
                            ") and cannot be moved aside (" + moved.error +
                            "); it is left as it is and will not be overwritten");
        return false;
    }
    world().log().error("Save file " + file.string() + " cannot be read (" + fault + "); moved aside to " +
                        moved.newPath.string());
    return true;
}

GameData DataManager::keptInRange(GameData data, const fs::path& file) {
    std::vector<std::string> notes;
    // Without a registered GameData type there are no ranges to apply, and the record passes
    // through unchanged.
    if (const hv::TypeInfo* type = world().registry().find<GameData>()) data.keepInRange(*type, notes);
    for (const std::string& note : notes)
        world().log().warning("Save file " + file.string() + ": " + note);
    return data;
}

void DataManager::Save(const GameData& gameData) {
    if (!ensurePath("Save")) return;
    const SaveCodec* c = codec();
    if (!c) return;
    const fs::path path(dataPath);
    // Both paths are checked before anything is changed, because the write with keepBackup touches
    // the backup too.
    for (const fs::path& file : {path, backupPath(path)}) {
        if (hv::IoStatus ok = usable(file); !ok) {
            world().log().error("Progress not saved to " + path.string() + ": " + ok.error +
                                "; nothing was changed");
            return;
        }
    }

    // The file about to be replaced must read: a damaged one would otherwise be lost, or become the
    // backup generation in place of a good one.
    SaveFileRead current = readSaveFile(*c, path);
    // The order matters: something that is not a regular file stops the save before setAside could
    // move it. A missing file passes, as on a first save.
    if (current.state == SaveFileState::Unreadable &&
        (current.notRegular || !setAside(path, current.error))) {
        world().log().error("Progress not saved to " + path.string() +
                            ": the file there cannot be read or moved aside");
        return;
    }

    hv::AtomicWriteOptions options;
    options.keepBackup = true;
    options.beforeRename = beforeReplace;
    // What is saved is held to the same ranges as what is loaded, so no screen's arithmetic can
    // leave a number in the file that the next load would have to correct.
    GameData bounded = gameData;
    std::vector<std::string> notes;
    // Works on the copy, so the caller's record keeps its values even when the file gets corrected
    // ones.
    if (const hv::TypeInfo* type = world().registry().find<GameData>()) bounded.keepInRange(*type, notes);
    for (const std::string& note : notes)
        world().log().warning("Saving to " + path.string() + ": " + note);
    hv::IoStatus status = hv::writeFileAtomically(path, c->encode(bounded), options);
    if (!status) {
        world().log().error("Progress not saved to " + path.string() + ": " + status.error +
                            "; the previous save file is unchanged");
        return;
    }
    world().log().debug("Progress saved to " + path.string());
}

GameData DataManager::Load() {
    if (!ensurePath("Load")) return GameData();
    const SaveCodec* c = codec();
    if (!c) return GameData();
    const fs::path path(dataPath);
    if (hv::IoStatus ok = usable(path); !ok) {
        world().log().error("Progress not loaded from " + path.string() + ": " + ok.error +
                            "; nothing was changed; starting from the defaults");
        return GameData();
    }
    // Comes after the check of the path, so nothing is removed beside a path that was refused.
    hv::removeLeftoverTemporaries(path);

    SaveFileRead main = readSaveFile(*c, path);
    if (main.state == SaveFileState::Loaded) {
        for (const std::string& note : main.notes)
            world().log().warning("Save file " + path.string() + ": " + note);
        return keptInRange(std::move(main.data), path);
    }
    // A missing file is no fault and goes straight on to the backup without a message.
    if (main.state == SaveFileState::Unreadable) {
        if (main.notRegular)
            world().log().error("Save file " + path.string() + " not loaded: " + main.error);
        else
            setAside(path, main.error);
    }

    const fs::path backup = backupPath(path);
    SaveFileRead previous;
    if (hv::IoStatus ok = usable(backup); !ok) {
        // A refused backup is recorded as unreadable and not regular, so the code below logs it
        // but never moves it aside.
        previous.state = SaveFileState::Unreadable;
        previous.error = ok.error;
        previous.notRegular = true;
    } else {
        previous = readSaveFile(*c, backup);
    }
    if (previous.state == SaveFileState::Loaded) {
        world().log().warning("Loaded the backup save file " + backup.string() + " (" +
                              (main.state == SaveFileState::Missing ? "there is no save file"
                                                                    : "the save file cannot be read") +
                              ")");
        for (const std::string& note : previous.notes)
            world().log().warning("Save file " + backup.string() + ": " + note);
        // The backup is only read, not copied back; the main file comes into being again with the
        // next successful Save.
        return keptInRange(std::move(previous.data), backup);
    }
    if (previous.state == SaveFileState::Unreadable) {
        if (previous.notRegular)
            world().log().error("Backup save file " + backup.string() + " not loaded: " + previous.error);
        else
            setAside(backup, previous.error);
    }
    // When both files are missing, as on a first start, the defaults are given without a warning.
    if (main.state != SaveFileState::Missing || previous.state != SaveFileState::Missing)
        world().log().warning("No save file could be read; starting from the defaults");
    return GameData();
}

}  // namespace game
