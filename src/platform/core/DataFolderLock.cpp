/*
 * Lets one process claim a folder many times while holding a single flock on it. A flock belongs
 * to an open descriptor, so a second open of the folder in this process would be refused like a
 * stranger's; a table of held folders, guarded by one mutex, counts claims instead. claim() adds
 * to an entry or takes the lock, and release() closes the descriptor with the last claim.
 */
#include "platform/core/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace hv {

namespace {

// The folders this process holds, with the descriptor that carries each lock and the number of
// claims on it. Process-wide by nature: the lock belongs to the process, not to one device.
struct Held {
    int fd = -1;
    int claims = 0;
    pid_t owner = 0;
};

std::mutex& tableMutex() {
    static std::mutex m;
    return m;
}

// Keyed by device and inode, so different spellings of a path, or links to it, reach the same
// entry.
std::map<std::pair<dev_t, ino_t>, Held>& table() {
    static std::map<std::pair<dev_t, ino_t>, Held> t;
    return t;
}

}  // namespace

DataFolderLock::Result DataFolderLock::claim(const std::filesystem::path& folder) {
    Result r;
    const std::string name = folder.string();
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
    // lock on.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        r.error = "cannot lock the data folder " + name + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return r;
    }
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    const pid_t self = ::getpid();

    std::lock_guard guard(tableMutex());
    auto it = table().find(key);
    // Closing the child's copy leaves the parent's lock in place; the child then competes for the
    // folder through its own descriptor.
    if (it != table().end() && it->second.owner != self) {
        // Inherited by a forked child: the lock is the parent's, not ours.
        ::close(it->second.fd);
        table().erase(it);
        it = table().end();
    }
    if (it != table().end()) {
        ::close(fd);
        // Two claims give 2; the first release leaves 1 and the lock stays, the second closes it.
        ++it->second.claims;
    } else {
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            // Saved first, because close may change errno.
            const int err = errno;
            ::close(fd);
            r.error = err == EWOULDBLOCK ? "the data folder " + name + " is in use by another game process"
                                         : "cannot lock the data folder " + name + ": " + std::strerror(err);
            return r;
        }
        table().emplace(key, Held{fd, 1, self});
    }
    r.lock.held_ = true;
    r.lock.device_ = st.st_dev;
    r.lock.inode_ = st.st_ino;
    r.lock.owner_ = self;
    r.lock.folder_ = folder;
    return r;
}

void DataFolderLock::release() {
    if (!held_) return;
    // Cleared before anything else, so a repeated release cannot count down twice.
    held_ = false;
    if (owner_ != ::getpid()) return;
    std::lock_guard guard(tableMutex());
    auto it = table().find({device_, inode_});
    if (it == table().end() || it->second.owner != owner_) return;
    if (--it->second.claims == 0) {
        ::close(it->second.fd);  // the last claim: the lock goes with the descriptor
        table().erase(it);
    }
}

DataFolderLock::~DataFolderLock() {
    release();
}

// The source stops holding, so its destructor leaves the count alone and the claim is still
// released once.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : held_(std::exchange(other.held_, false)),
      device_(other.device_),
      inode_(other.inode_),
      owner_(other.owner_),
      folder_(std::move(other.folder_)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        // The old claim goes first. If both objects claim the same folder, the count drops from 2
        // to 1 and the lock is never let go in between.
        release();
        held_ = std::exchange(other.held_, false);
        device_ = other.device_;
        inode_ = other.inode_;
        owner_ = other.owner_;
        folder_ = std::move(other.folder_);
    }
    return *this;
}

}  // namespace hv
