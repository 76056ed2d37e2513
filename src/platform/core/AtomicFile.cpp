#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace hv {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) {
    return std::strerror(err);
}

std::string describe(std::string_view verb, const fs::path& path, std::string_view step, int err) {
    std::string s = "cannot ";
    s += verb;
    s += " ";
    s += path.string();
    if (!step.empty()) {
        s += " (";
        s += step;
        s += ")";
    }
    s += ": ";
    s += errnoText(err);
    return s;
}

// What stands at a path that is not a regular file, as a message says it.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "something other than a file";
}

std::string notRegularMessage(std::string_view verb, const fs::path& path, mode_t mode) {
    std::string s = "cannot ";
    s += verb;
    s += " ";
    s += path.string();
    s += ": it is ";
    s += kindOf(mode);
    s += ", not a regular file";
    if (S_ISDIR(mode)) s += std::string(" (") + errnoText(EISDIR) + ")";
    return s;
}

fs::path folderOf(const fs::path& path) {
    fs::path dir = path.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// A name no other writer picks: the process id keeps processes apart (and lets a later run tell a
// dead writer's leftovers from a live one's), the counter keeps threads and calls apart.
std::string uniqueSuffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld-%llx%04llx", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(t & 0xffffffffffULL),
                  static_cast<unsigned long long>(n & 0xffff));
    return buf;
}

// Creates a new file with a fresh temporary name beside `target`; returns its descriptor or -1.
int createTemporary(const fs::path& target, unsigned mode, fs::path& tempOut, int& errOut) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folderOf(target) / (temporaryPrefix(target) + uniqueSuffix());
        int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) {
            tempOut = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            errOut = errno;
            return -1;
        }
    }
    errOut = EEXIST;
    return -1;
}

bool writeAll(int fd, std::string_view bytes, int& err) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool syncFolder(const fs::path& dir, int& err) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
    if (!ok) err = errno;
    ::close(fd);
    return ok;
}

// Writes `bytes` to a new temporary beside `target` and flushes it; the temporary is removed again
// on failure. Returns the temporary's path, or an empty path with `err` and `step` set.
fs::path writeTemporary(const fs::path& target, std::string_view bytes, unsigned mode, int& err,
                        std::string_view& step) {
    fs::path temp;
    int fd = createTemporary(target, mode, temp, err);
    if (fd < 0) {
        step = "creating the temporary file";
        return {};
    }
    bool ok = writeAll(fd, bytes, err);
    if (!ok) step = "writing the temporary file";
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        step = "flushing the temporary file";
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        step = "closing the temporary file";
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

// Makes "<name>.bak" a complete copy of the current target without ever taking the target away:
// a hard link where the file system has them, else a copy; either goes through a temporary so an
// existing backup is replaced in one step too.
bool refreshBackup(const fs::path& target, unsigned mode, int& err, std::string_view& step) {
    fs::path backup = target;
    backup += ".bak";
    struct stat st {};
    if (::lstat(backup.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        step = "the backup's name is taken by something other than a regular file";
        return false;
    }
    fs::path linkTemp = folderOf(target) / (temporaryPrefix(backup) + uniqueSuffix());
    if (::link(target.c_str(), linkTemp.c_str()) != 0) {
        int linkErr = errno;
        if (linkErr == ENOENT) return true;  // nothing to keep
        if (linkErr != EPERM && linkErr != ENOTSUP && linkErr != EMLINK && linkErr != EXDEV) {
            err = linkErr;
            step = "linking the backup";
            return false;
        }
        ReadFileResult old = readWholeFile(target);
        if (old.missing) return true;
        if (!old) {
            err = EIO;
            step = "reading the file to back it up";
            return false;
        }
        linkTemp = writeTemporary(backup, old.bytes, mode, err, step);
        if (linkTemp.empty()) return false;
    }
    if (::rename(linkTemp.c_str(), backup.c_str()) != 0) {
        err = errno;
        step = "renaming the backup";
        ::unlink(linkTemp.c_str());
        return false;
    }
    // When the backup already is a link of the same file (another save linked it a moment ago), the
    // rename succeeds without doing anything and the temporary link stays: remove it. After a rename
    // that did move it, the name no longer exists and this does nothing.
    ::unlink(linkTemp.c_str());
    return true;
}

bool processIsRunning(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

IoStatus checkRegularOrMissing(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return {path.string() + " cannot be looked at: " + errnoText(errno)};
    }
    if (!S_ISREG(st.st_mode)) return {path.string() + " is " + kindOf(st.st_mode) + ", not a regular file"};
    return {};
}

std::string temporaryPrefix(const fs::path& path) {
    return path.filename().string() + ".tmp-";
}

IoStatus writeFileAtomically(const fs::path& path, std::string_view bytes,
                             const AtomicWriteOptions& options) {
    if (path.filename().empty()) return {describe("write", path, "not a file name", EISDIR)};

    unsigned mode = options.mode;
    struct stat st {};
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return {notRegularMessage("write", path, st.st_mode)};
    if (exists) mode = st.st_mode & 07777;  // a replaced file keeps the permissions it was given

    int err = 0;
    std::string_view step;
    fs::path temp = writeTemporary(path, bytes, mode, err, step);
    if (temp.empty()) return {describe("write", path, step, err)};

    if (options.beforeRename) options.beforeRename(temp);

    if (options.keepBackup && exists && !refreshBackup(path, mode, err, step)) {
        ::unlink(temp.c_str());
        return {describe("write", path, step, err)};
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return {describe("write", path, "renaming the temporary file", err)};
    }
    if (!syncFolder(folderOf(path), err)) return {describe("write", path, "flushing the folder", err)};
    return {};
}

ReadFileResult readWholeFile(const fs::path& path) {
    ReadFileResult r;
    // Looked at before it is opened (opening a device can do things), and again once open, without
    // following a link and without waiting for a writer at a named pipe.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        r.notRegular = true;
        r.error = notRegularMessage("read", path, st.st_mode);
        return r;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        int err = errno;
        r.missing = err == ENOENT;
        if (err == ELOOP) {
            r.notRegular = true;
            r.error = notRegularMessage("read", path, S_IFLNK);
        } else {
            r.error = describe("read", path, "", err);
        }
        return r;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.notRegular = true;
        r.error = notRegularMessage("read", path, st.st_mode);
        ::close(fd);
        return r;
    }
    if (st.st_size > 0) r.bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = describe("read", path, "", errno);
            r.bytes.clear();
            break;
        }
        if (n == 0) break;
        r.bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return r;
}

MoveAsideResult moveAside(const fs::path& path, std::string_view reasonTag) {
    return moveAside(path, reasonTag, std::time(nullptr));
}

MoveAsideResult moveAside(const fs::path& path, std::string_view reasonTag, std::time_t when) {
    MoveAsideResult r;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        r.error = describe("move aside", path, "", errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = notRegularMessage("move aside", path, st.st_mode);
        return r;
    }
    std::tm local{};
    ::localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path.filename().string() + "." + std::string(reasonTag) + "-" + stamp;
    fs::path dir = folderOf(path);

    for (int n = 0; n < 10000; ++n) {
        fs::path candidate = dir / (n == 0 ? base : base + "-" + std::to_string(n));
        // Renaming without replacing: a name taken between a check and a rename must not be lost.
        int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            rc = ::link(path.c_str(), candidate.c_str());
            if (rc == 0) {
                ::unlink(path.c_str());
            } else if (errno == EPERM || errno == ENOTSUP) {
                std::error_code ec;
                if (fs::exists(fs::symlink_status(candidate, ec))) {
                    errno = EEXIST;
                } else {
                    rc = ::rename(path.c_str(), candidate.c_str());
                }
            }
        }
        if (rc == 0) {
            int err = 0;
            syncFolder(dir, err);
            r.newPath = candidate;
            return r;
        }
        if (errno != EEXIST) {
            r.error = describe("move aside", path, "to " + candidate.string(), errno);
            return r;
        }
    }
    r.error = describe("move aside", path, "every name is taken", EEXIST);
    return r;
}

int removeLeftoverTemporaries(const fs::path& path) {
    std::error_code ec;
    fs::path backup = path;
    backup += ".bak";
    const std::string prefixes[] = {temporaryPrefix(path), temporaryPrefix(backup)};
    int removed = 0;
    for (fs::directory_iterator it(folderOf(path), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        for (const std::string& prefix : prefixes) {
            if (name.rfind(prefix, 0) != 0) continue;
            long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid <= 0 || pid == static_cast<long>(::getpid()) || processIsRunning(pid)) break;
            if (::unlink(it->path().c_str()) == 0) ++removed;
            break;
        }
    }
    return removed;
}

}  // namespace hv
