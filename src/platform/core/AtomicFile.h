// Whole-file reads and crash-safe whole-file writes: a reader of the target name always sees either
// the previous content or the new one, never a mix, an empty file or no file.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace hv {

// Outcome of a file operation: ok, or a message naming the path and the system's reason.
struct IoStatus {
    std::string error;
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

struct ReadFileResult : IoStatus {
    std::string bytes;
    bool missing = false;     // the file does not exist (also reported in `error`)
    bool notRegular = false;  // something other than a regular file is there; it was not opened
};

struct MoveAsideResult : IoStatus {
    std::filesystem::path newPath;
};

struct AtomicWriteOptions {
    // Keep the file being replaced as "<name>.bak" (the backup before it is dropped).
    bool keepBackup = false;
    // Permission bits of a newly created file (before the umask).
    unsigned mode = 0644;
    // Called with the complete, flushed temporary file just before it is renamed over the target.
    // Lets a test stop the process at the one moment a crash is most likely to do harm.
    std::function<void(const std::filesystem::path& temporary)> beforeRename;
};

// Files of the data folder are regular files: a folder, a device, a named pipe, a socket or a
// symbolic link (whatever it leads to) at a path is never read, replaced or moved aside.
//
// Ok when nothing or a regular file stands at `path`; otherwise an error naming the path and what
// stands there ("PATH is a named pipe, not a regular file").
IoStatus checkRegularOrMissing(const std::filesystem::path& path);

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk, renames it over
// `path` and flushes the folder. On failure the old file is untouched and the temporary removed.
IoStatus writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                             const AtomicWriteOptions& options = {});

// Reads a whole regular file, never blocking on what stands at the path. A missing file is an error
// with `missing` set; anything but a regular file an error with `notRegular` set.
ReadFileResult readWholeFile(const std::filesystem::path& path);

// Renames a file that cannot be used to "<name>.<reasonTag>-YYYYMMDD-HHMMSS" (local time), adding
// "-1", "-2" ... when that name is taken, so nothing is ever overwritten. Returns the new path.
// Only a regular file is moved.
MoveAsideResult moveAside(const std::filesystem::path& path, std::string_view reasonTag);
MoveAsideResult moveAside(const std::filesystem::path& path, std::string_view reasonTag, std::time_t when);

// Temporaries of `path` left by writers that died before renaming them. Those of processes still
// running are left alone. Returns how many were removed.
int removeLeftoverTemporaries(const std::filesystem::path& path);

// The name prefix of the temporaries `writeFileAtomically` makes for `path` (in the same folder).
std::string temporaryPrefix(const std::filesystem::path& path);

}  // namespace hv
