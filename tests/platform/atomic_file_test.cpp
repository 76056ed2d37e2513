#include "platform/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

namespace hv {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "atomic_file_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        target = dir / "data.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::set<std::string> folderNames() const {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string contentOf(const fs::path& p) const {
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
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST_F(AtomicFileTest, WritesAndReplacesWithoutLeavingTemporaries) {
    std::string binary("a\0b\xff\n", 5);
    ASSERT_TRUE(writeFileAtomically(target, binary).ok());
    EXPECT_EQ(contentOf(target), binary);

    ASSERT_TRUE(writeFileAtomically(target, "second").ok());
    EXPECT_EQ(contentOf(target), "second");

    ASSERT_TRUE(writeFileAtomically(target, "").ok());
    EXPECT_EQ(contentOf(target), "");
    EXPECT_EQ(folderNames(), std::set<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions) {
    ASSERT_TRUE(writeFileAtomically(target, "one").ok());
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(writeFileAtomically(target, "two").ok());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, BackupHoldsThePreviousVersion) {
    fs::path backup = dir / "data.json.bak";
    AtomicWriteOptions opts;
    opts.keepBackup = true;

    ASSERT_TRUE(writeFileAtomically(target, "v1", opts).ok());
    EXPECT_FALSE(fs::exists(backup));

    ASSERT_TRUE(writeFileAtomically(target, "v2", opts).ok());
    EXPECT_EQ(contentOf(target), "v2");
    EXPECT_EQ(contentOf(backup), "v1");

    ASSERT_TRUE(writeFileAtomically(target, "v3", opts).ok());
    EXPECT_EQ(contentOf(target), "v3");
    EXPECT_EQ(contentOf(backup), "v2");
    EXPECT_EQ(folderNames(), (std::set<std::string>{"data.json", "data.json.bak"}));
}

TEST_F(AtomicFileTest, FailuresNameThePathAndTheReason) {
    struct Case {
        const char* what;
        fs::path path;
        std::string reason;
    };
    fs::create_directory(dir / "folder");
    const Case cases[] = {
        {"missing folder", dir / "nowhere" / "data.json", std::strerror(ENOENT)},
        {"target is a folder", dir / "folder", std::strerror(EISDIR)},
        {"parent is a file", target / "inner.json", std::strerror(ENOTDIR)},
    };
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
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        IoStatus st = writeFileAtomically(target, std::string(100000, 'x'));
        bool good = !st.ok() && st.error.find(target.string()) != std::string::npos &&
                    st.error.find(std::strerror(EFBIG)) != std::string::npos;
        if (!good) std::fprintf(stderr, "unexpected outcome: '%s'\n", st.error.c_str());
        ::_exit(good ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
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
        if (name.rfind(temporaryPrefix(target), 0) != 0) continue;
        ++temporaries;
        EXPECT_EQ(contentOf(dir / name), "new");
    }
    EXPECT_EQ(temporaries, 1);
    EXPECT_EQ(removeLeftoverTemporaries(target), 1);
    EXPECT_EQ(folderNames(), std::set<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, LeftoversOfLiveWritersAndOtherFilesAreKept) {
    std::string prefix = temporaryPrefix(target);
    const std::string dead = prefix + std::to_string(deadPid()) + "-1";
    const std::string deadBackup = temporaryPrefix(dir / "data.json.bak") + std::to_string(deadPid()) + "-2";
    const std::string self = prefix + std::to_string(::getpid()) + "-3";
    const std::string parent = prefix + std::to_string(::getppid()) + "-4";
    const std::string notOurs = prefix + "notes";
    const std::string otherFile = temporaryPrefix(dir / "other.json") + std::to_string(deadPid()) + "-5";
    for (const std::string& name : {dead, deadBackup, self, parent, notOurs, otherFile})
        ASSERT_TRUE(writeFileAtomically(dir / name, "x").ok());

    EXPECT_EQ(removeLeftoverTemporaries(target), 2);
    EXPECT_EQ(folderNames(), (std::set<std::string>{self, parent, notOurs, otherFile}));
}

TEST_F(AtomicFileTest, ReadReportsMissingAndUnreadableFiles) {
    ReadFileResult missing = readWholeFile(dir / "absent.json");
    EXPECT_TRUE(missing.missing);
    EXPECT_NE(missing.error.find((dir / "absent.json").string()), std::string::npos);

    ReadFileResult folder = readWholeFile(dir);
    EXPECT_FALSE(folder.ok());
    EXPECT_FALSE(folder.missing);
    EXPECT_NE(folder.error.find(std::strerror(EISDIR)), std::string::npos) << folder.error;

    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(writeFileAtomically(target, big).ok());
    EXPECT_EQ(contentOf(target), big);
}

class MoveAsideTest : public AtomicFileTest {
protected:
    void SetUp() override {
        AtomicFileTest::SetUp();
        const char* tz = std::getenv("TZ");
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
    bool hadTz = false;
};

TEST_F(MoveAsideTest, NamesCarryReasonAndTimeAndNeverOverwrite) {
    const std::time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
    const char* expected[] = {"data.json.damaged-20231114-221320", "data.json.damaged-20231114-221320-1",
                              "data.json.damaged-20231114-221320-2"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writeFileAtomically(target, "content " + std::to_string(i)).ok());
        MoveAsideResult moved = moveAside(target, "damaged", when);
        ASSERT_TRUE(moved.ok()) << moved.error;
        EXPECT_EQ(moved.newPath, dir / expected[i]);
        EXPECT_FALSE(fs::exists(target));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(contentOf(dir / expected[i]), "content " + std::to_string(i));
}

TEST_F(MoveAsideTest, MissingFileIsAnError) {
    MoveAsideResult moved = moveAside(target, "damaged");
    EXPECT_FALSE(moved.ok());
    EXPECT_NE(moved.error.find(target.string()), std::string::npos);
    EXPECT_TRUE(moved.newPath.empty());
}

}  // namespace
}  // namespace hv
