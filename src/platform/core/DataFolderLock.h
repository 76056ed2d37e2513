// A claim of this process on a data folder, so that two game processes never use one folder at
// once (each would overwrite the other's preferences, save file and databases).
//
// The first claim of a folder takes an exclusive advisory lock on the folder itself and holds it
// until the last claim of this process on that folder is released. Devices of one process may
// share a folder (and a script may come back to one); a claim by another process fails at once.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace hv {

class DataFolderLock {
public:
    DataFolderLock() = default;  // holds nothing
    ~DataFolderLock();
    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    struct Result;
    // Claims an existing folder. Refused, with a message naming the folder, when another process
    // holds it or it cannot be opened.
    static Result claim(const std::filesystem::path& folder);

    bool held() const { return held_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    void release();

    bool held_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    pid_t owner_ = 0;  // a copy inherited by a forked child releases nothing
    std::filesystem::path folder_;
};

struct DataFolderLock::Result {
    DataFolderLock lock;
    std::string error;
    bool ok() const { return error.empty(); }
};

}  // namespace hv
