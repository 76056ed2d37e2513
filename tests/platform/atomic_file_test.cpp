/*
 * Checks that writing a file atomically leaves either the complete new content or the untouched
 * old one, and that reading, moving aside and sweeping leftovers act only on the files they
 * should. Each test works on one target path in a fresh temporary folder, then compares file
 * contents and usually the exact set of names in that folder, so a stray temporary fails a test
 * just as wrong bytes do. Cases that limit or kill the writing process run in a forked child, and
 * the parent reaps it before looking at the folder.
 */
#include "platform/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/Bounded.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "atomic_file_XXXXXX";
        // mkdtemp writes the real name over the six X characters, so tmpl must be a writable
        // buffer and names the folder only after this call. When the assertion fails, gtest skips
        // the test body.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        target = dir / "data.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::set<std::string> folderNames() const {
        std::set<std::string> names;
        // The iterator does not descend, so files inside a subfolder of dir never show up in the
        // set.
        for (auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string contentOf(const fs::path& p) const {
        // A failed read is reported without stopping the test, since the fatal gtest macros can't
        // be used in a function that returns a value.
        ReadFileResult r = readWholeFile(p);
        EXPECT_TRUE(r.ok()) << r.error;
        return r.bytes;
    }

    fs::path dir;
    fs::path target;
};

// A process id that belongs to nobody: a child that has already been reaped.
pid_t deadPid() {
    pid_t pid = ::fork();
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // process.
    if (pid == 0) ::_exit(0);
    // Until it is waited for, an exited child remains as a zombie and its process id still counts
    // as existing. Reaping it is what makes the id dead.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST_F(AtomicFileTest, WritesAndReplacesWithoutLeavingTemporaries) {
    // The explicit length of 5 keeps the bytes after the embedded zero; built from the literal
    // alone, the string would end after "a".
    std::string binary("a\0b\xff\n", 5);
    ASSERT_TRUE(writeFileAtomically(target, binary).ok());
    EXPECT_EQ(contentOf(target), binary);

    ASSERT_TRUE(writeFileAtomically(target, "second").ok());
    EXPECT_EQ(contentOf(target), "second");

    // Empty content must give an existing file of length zero, not a missing one.
    ASSERT_TRUE(writeFileAtomically(target, "").ok());
    EXPECT_EQ(contentOf(target), "");
    EXPECT_EQ(folderNames(), std::set<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions) {
    ASSERT_TRUE(writeFileAtomically(target, "one").ok());
    // A rename puts a new file with a mode of its own in place of the old one, so the old mode
    // survives only if the write carries it over. The chmod sets a mode for the second write to
    // preserve.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(writeFileAtomically(target, "two").ok());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // st_mode also holds the file type bits; the mask leaves just the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, BackupHoldsThePreviousVersion) {
    fs::path backup = dir / "data.json.bak";
    AtomicWriteOptions opts;
    opts.keepBackup = true;

    // The first write finds nothing to back up, so no backup file may appear even though one was
    // asked for.
    ASSERT_TRUE(writeFileAtomically(target, "v1", opts).ok());
    EXPECT_FALSE(fs::exists(backup));

    ASSERT_TRUE(writeFileAtomically(target, "v2", opts).ok());
    EXPECT_EQ(contentOf(target), "v2");
    EXPECT_EQ(contentOf(backup), "v1");

    // The backup is one generation deep: after the third write it holds v2, and v1 is gone.
    ASSERT_TRUE(writeFileAtomically(target, "v3", opts).ok());
    EXPECT_EQ(contentOf(target), "v3");
    EXPECT_EQ(contentOf(backup), "v2");
    EXPECT_EQ(folderNames(), (std::set<std::string>{"data.json", "data.json.bak"}));
}

TEST_F(AtomicFileTest, FailuresNameThePathAndTheReason) {
    struct Case {
        const char* what;
        // The table is built before the target exists, which is fine because these are only path
        // values; the files matter once the loop runs.
        fs::path path;
        std::string reason;
    };
    fs::create_directory(dir / "folder");
    const Case cases[] = {
        {"missing folder", dir / "nowhere" / "data.json", std::strerror(ENOENT)},
        {"target is a folder", dir / "folder", std::strerror(EISDIR)},
        {"parent is a file", target / "inner.json", std::strerror(ENOTDIR)},
    };
    // This must come before the loop. It makes the target a regular file, so that a path beneath
    // it fails with ENOTDIR rather than ENOENT, and it supplies the old content that the last
    // check expects to survive.
    ASSERT_TRUE(writeFileAtomically(target, "old").ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IoStatus st = writeFileAtomically(c.path, "new");
        ASSERT_FALSE(st.ok());
        EXPECT_NE(st.error.find(c.path.string()), std::string::npos) << st.error;
        EXPECT_NE(st.error.find(c.reason), std::string::npos) << st.error;
    }
    EXPECT_EQ(contentOf(target), "old");
}

// A write that runs out of room part-way (here: the file size limit, which fails like a full disk)
// reports it, keeps the old file and removes its temporary.
TEST_F(AtomicFileTest, WriteThatRunsOutOfRoomKeepsTheOldFile) {
    ASSERT_TRUE(writeFileAtomically(target, "old content").ok());
    // The size limit is set in a child because it applies to the whole process, and a lowered hard
    // limit can't be raised again without privileges.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Going over RLIMIT_FSIZE raises SIGXFSZ, which kills the process by default; with the
        // signal ignored, write fails with EFBIG and the code under test gets an error to report.
        // Of the 100000 bytes only the first 4096 fit, so the failure comes in the middle of the
        // content.
        struct rlimit lim {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        IoStatus st = writeFileAtomically(target, std::string(100000, 'x'));
        // The child checks the outcome itself and passes it on as its exit code, since a gtest
        // failure recorded in the child would not reach the parent's results.
        bool good = !st.ok() && st.error.find(target.string()) != std::string::npos &&
                    st.error.find(std::strerror(EFBIG)) != std::string::npos;
        if (!good) std::fprintf(stderr, "unexpected outcome: '%s'\n", st.error.c_str());
        ::_exit(good ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so a normal exit is established before
    // WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contentOf(target), "old content");
    EXPECT_EQ(folderNames(), std::set<std::string>{"data.json"});
}

// The process dies after the temporary is complete but before the rename: the target still holds
// the old content, whole.
TEST_F(AtomicFileTest, DeathBeforeRenameLeavesTheOldFileWhole) {
    AtomicWriteOptions keep;
    keep.keepBackup = true;
    ASSERT_TRUE(writeFileAtomically(target, "old", keep).ok());
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AtomicWriteOptions opts;
        opts.keepBackup = true;
        // SIGKILL can't be caught, so no destructor or cleanup runs and the temporary stays behind
        // as it would after a crash. If the hook were not called, the child would reach _exit(3)
        // and the WIFSIGNALED check in the parent would fail.
        opts.beforeRename = [](const fs::path&) { ::raise(SIGKILL); };
        writeFileAtomically(target, "new", opts);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(contentOf(target), "old");

    int temporaries = 0;
    for (const std::string& name : folderNames()) {
        // rfind with position 0 can match only at the start of the name, which makes it a "starts
        // with" test.
        if (name.rfind(temporaryPrefix(target), 0) != 0) continue;
        ++temporaries;
        EXPECT_EQ(contentOf(dir / name), "new");
    }
    EXPECT_EQ(temporaries, 1);
    // The sweep may take this temporary because its writer is dead and already reaped by the
    // waitpid above.
    EXPECT_EQ(removeLeftoverTemporaries(target), 1);
    // No data.json.bak is expected although both writes asked for a backup: the first had nothing
    // to back up, and the second died in the hook before one was in place.
    EXPECT_EQ(folderNames(), std::set<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, LeftoversOfLiveWritersAndOtherFilesAreKept) {
    // The prefix is a bare file name, not a path: it can be compared with folderNames() directly
    // and is joined to dir for writing. A writer's process id, a dash and a number follow it.
    std::string prefix = temporaryPrefix(target);
    const std::string dead = prefix + std::to_string(deadPid()) + "-1";
    // The backup path has a prefix of its own, and sweeping the target must cover that one too.
    const std::string deadBackup = temporaryPrefix(dir / "data.json.bak") + std::to_string(deadPid()) + "-2";
    const std::string self = prefix + std::to_string(::getpid()) + "-3";
    const std::string parent = prefix + std::to_string(::getppid()) + "-4";
    // No process id follows the prefix here, so the file can't be attributed to a dead writer and
    // has to stay.
    const std::string notOurs = prefix + "notes";
    const std::string otherFile = temporaryPrefix(dir / "other.json") + std::to_string(deadPid()) + "-5";
    for (const std::string& name : {dead, deadBackup, self, parent, notOurs, otherFile})
        ASSERT_TRUE(writeFileAtomically(dir / name, "x").ok());

    // Two go: dead and deadBackup. The names with this process's id and its parent's id belong to
    // live processes, and otherFile has a dead writer but belongs to another target.
    EXPECT_EQ(removeLeftoverTemporaries(target), 2);
    EXPECT_EQ(folderNames(), (std::set<std::string>{self, parent, notOurs, otherFile}));
}

TEST_F(AtomicFileTest, ReadReportsMissingAndUnreadableFiles) {
    ReadFileResult missing = readWholeFile(dir / "absent.json");
    // The missing flag separates an absent file from one that is there but can't be read, as with
    // the folder below.
    EXPECT_TRUE(missing.missing);
    EXPECT_NE(missing.error.find((dir / "absent.json").string()), std::string::npos);

    ReadFileResult folder = readWholeFile(dir);
    EXPECT_FALSE(folder.ok());
    EXPECT_FALSE(folder.missing);
    EXPECT_NE(folder.error.find(std::strerror(EISDIR)), std::string::npos) << folder.error;

    // 7 shares no factor with 256, so i * 7 cut down to a char takes all 256 byte values in every
    // 256 steps; index 37 gives 259, stored as 3. Zero bytes and line ends therefore occur
    // throughout the content.
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(writeFileAtomically(target, big).ok());
    EXPECT_EQ(contentOf(target), big);
}

// Saves of one file from several writers at once (the game's devices, or two screens saving in
// the same frame): each save links the current file to a temporary name and renames that over the
// backup; when the backup already is a link of the same file the rename does nothing, and the
// temporary link must still go.
TEST_F(AtomicFileTest, ConcurrentSavesWithBackupsLeaveNoTemporaries) {
    AtomicWriteOptions opts;
    opts.keepBackup = true;
    // This save puts a target in place, so the writers have a current file to back up from the
    // start.
    ASSERT_TRUE(writeFileAtomically(target, "first", opts).ok());
    constexpr int kWriters = 6;
    constexpr int kSaves = 60;
    std::vector<std::thread> writers;
    // The threads only count failures, and the main thread does the checking after the joins.
    std::atomic<int> failures{0};
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kSaves; ++i)
                if (!writeFileAtomically(target, "writer " + std::to_string(w), opts).ok()) ++failures;
        });
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(folderNames(), (std::set<std::string>{"data.json", "data.json.bak"}));
    // Which of the 360 saves comes last is not fixed, so only the start of the text is checked.
    // That still shows that "first" is gone from both files.
    EXPECT_EQ(contentOf(target).rfind("writer ", 0), 0u);
    EXPECT_EQ(contentOf(dir / "data.json.bak").rfind("writer ", 0), 0u);
}

// Only a regular file is read, replaced or moved aside: whatever else stands at the path stays as
// it was, a link is not followed, and a named pipe is not waited at.
TEST_F(AtomicFileTest, NothingButARegularFileIsReadReplacedOrMovedAside) {
    const fs::path outside = dir / "outside";
    fs::create_directory(outside);
    const fs::path outsideFile = outside / "system.conf";
    struct Case {
        const char* what;
        // The words that every refusal of this case must contain. For a link they name the link
        // itself, whatever it leads to.
        const char* found;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a folder", "a folder",
         [&](const fs::path& p) {
             fs::create_directory(p);
             ASSERT_TRUE(writeFileAtomically(p / "inside", "kept").ok());
         }},
        {"a named pipe", "a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a link to a file outside", "a symbolic link",
         [&](const fs::path& p) { fs::create_symlink(outsideFile, p); }},
        {"a link to a folder outside", "a symbolic link",
         [&](const fs::path& p) { fs::create_symlink(outside, p); }},
        {"a link to a device", "a symbolic link",
         [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes a link without following it, so clearing the previous case leaves the
        // outside folder intact.
        fs::remove_all(target);
        fs::remove(dir / "data.json.bak");
        ASSERT_TRUE(writeFileAtomically(outsideFile, "not ours").ok());
        c.make(target);
        const std::set<std::string> before = folderNames();
        struct stat was {};
        // lstat describes a link itself, where stat would describe what it points to.
        ASSERT_EQ(::lstat(target.c_str(), &was), 0);

        // Opening a named pipe for reading normally blocks until a writer appears. Run within
        // bounds, a read that hangs shows up as not finished instead of stalling the whole suite.
        test::BoundedRun run = test::runBounded([&] {
            ReadFileResult r = readWholeFile(target);
            return !r.ok() && r.notRegular && !r.missing && r.error.find(c.found) != std::string::npos ? 0
                                                                                                       : 1;
        });
        ASSERT_TRUE(run.finished) << "reading " << c.what << " did not finish";
        EXPECT_EQ(run.exitCode, 0);

        AtomicWriteOptions opts;
        // With a backup requested, the write would also have to link or move the old entry, so
        // this checks that the backup step leaves it alone too.
        opts.keepBackup = true;
        IoStatus written = writeFileAtomically(target, "new", opts);
        EXPECT_FALSE(written.ok());
        EXPECT_NE(written.error.find(target.string()), std::string::npos) << written.error;
        EXPECT_NE(written.error.find(c.found), std::string::npos) << written.error;
        MoveAsideResult moved = moveAside(target, "unreadable");
        EXPECT_FALSE(moved.ok());
        EXPECT_NE(moved.error.find(c.found), std::string::npos) << moved.error;
        IoStatus checked = checkRegularOrMissing(target);
        EXPECT_NE(checked.error.find(c.found), std::string::npos) << checked.error;

        struct stat now {};
        ASSERT_EQ(::lstat(target.c_str(), &now), 0);
        // The same inode and mode show that the entry is still the one made above, not a
        // replacement of the same kind.
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(now.st_mode, was.st_mode);
        // Equal sets mean that the refused calls left no temporary, no backup and no moved-aside
        // name.
        EXPECT_EQ(folderNames(), before);
        EXPECT_EQ(contentOf(outsideFile), "not ours");
        // symlink_status does not follow links, so this holds only for the real folder. A plain
        // is_directory would also accept the link to the outside folder, which has no "inside"
        // file.
        if (fs::is_directory(fs::symlink_status(target))) {
            EXPECT_EQ(contentOf(target / "inside"), "kept");
        }
    }
    fs::remove_all(target);
    EXPECT_TRUE(checkRegularOrMissing(target).ok()) << "nothing there is fine";
    ASSERT_TRUE(writeFileAtomically(target, "regular").ok());
    EXPECT_TRUE(checkRegularOrMissing(target).ok());
}

// Runs with TZ set to UTC so that the times in moved-aside names are the same on every machine,
// and puts the previous setting back afterwards. tzset must follow each change for the C library
// to take it up.
class MoveAsideTest : public AtomicFileTest {
protected:
    void SetUp() override {
        AtomicFileTest::SetUp();
        const char* tz = std::getenv("TZ");
        // The value is copied because the setenv below may invalidate the pointer from getenv.
        if (tz) savedTz = tz;
        hadTz = tz != nullptr;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadTz)
            ::setenv("TZ", savedTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        AtomicFileTest::TearDown();
    }
    std::string savedTz;
    // Tells an unset TZ from one set to an empty value, which savedTz alone could not do.
    bool hadTz = false;
};

TEST_F(MoveAsideTest, NamesCarryReasonAndTimeAndNeverOverwrite) {
    const std::time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
    const char* expected[] = {"data.json.damaged-20231114-221320", "data.json.damaged-20231114-221320-1",
                              "data.json.damaged-20231114-221320-2"};
    // All three moves use the same time and reason, so the names collide on purpose: the first
    // gets the plain name, the next ones get -1 and -2.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writeFileAtomically(target, "content " + std::to_string(i)).ok());
        MoveAsideResult moved = moveAside(target, "damaged", when);
        ASSERT_TRUE(moved.ok()) << moved.error;
        EXPECT_EQ(moved.newPath, dir / expected[i]);
        EXPECT_FALSE(fs::exists(target));
    }
    // Contents are compared only after the last move, so a later move that overwrote an earlier
    // file would be noticed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(contentOf(dir / expected[i]), "content " + std::to_string(i));
}

TEST_F(MoveAsideTest, MissingFileIsAnError) {
    MoveAsideResult moved = moveAside(target, "damaged");
    EXPECT_FALSE(moved.ok());
    EXPECT_NE(moved.error.find(target.string()), std::string::npos);
    // On failure there is no new path to report, so it stays empty.
    EXPECT_TRUE(moved.newPath.empty());
}

}  // namespace
}  // namespace hv
