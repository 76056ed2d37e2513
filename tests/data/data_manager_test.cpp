/*
 * Runs DataManager's saving and loading against a real folder: the fixture makes a fresh temporary
 * directory, builds a world on it, attaches a manager and calls Initialize before each test. Tests
 * then damage, remove or replace files there and judge the outcome by the record Load returns, the
 * files left on disk and the text of the world's log. Records from generation() carry a number, so
 * a test can tell which save came back. Files are also decoded directly, which separates what is
 * on disk from what loading falls back to. Saves meant to die or liable to hang run in a child
 * process.
 */
#include "data/DataManager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "data/SaveCodec.h"
#include "data/SaveFile.h"
#include "data/nrbf/Reader.h"
#include "data_test_support.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/World.h"
#include "support/Bounded.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Passes on only the bytes of the result; whether the read succeeded is not reported, so callers
// compare the content with what they expect.
std::string readFile(const fs::path& p) {
    hv::ReadFileResult r = hv::readWholeFile(p);
    return r.bytes;
}

// Overwrites in place, bypassing the manager, so a test can plant any content at the save or
// backup path. Binary mode and the explicit length keep zero bytes and line ends as given, and the
// stream is closed on return, before the next read.
void writeFile(const fs::path& p, std::string_view bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A record recognisable by its number: generation(3) has 3000 gold, 3 cleared stages and the flag
// set, generation(2) has 2000, 2 and the flag clear. The other fields keep their defaults. Gold
// alone does not tell generation(2) from a default record, whose gold is 2000 too.
GameData generation(int n) {
    GameData g;
    g.gold = 1000 * n;
    g.clearedStageCount = n;
    g.have_SuSu = n % 2 == 1;
    return g;
}

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters inside its argument, so this has to be a writable
        // array rather than a pointer to a literal. dir_ must be set before makeWorld(), which
        // hands it to the world as the data folder.
        char tmpl[] = "/tmp/halvicor-data-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        world_ = makeWorld();
        manager_ = attach(*world_);
    }
    void TearDown() override {
        // The world goes before its folder is deleted. The error_code form of remove_all reports
        // trouble instead of throwing out of the teardown.
        world_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Each call gives a separate world on the same dir_, which is how tests stand in for a second
    // screen or several devices sharing one save file.
    std::unique_ptr<hv::World> makeWorld() {
        hv::WorldConfig config;
        config.dataDir = dir_;
        config.echoLog = false;
        return std::make_unique<hv::World>(testing::dataRegistry(), config);
    }
    static DataManager* attach(hv::World& world) {
        DataManager* m = world.createObject("Lobby Manager")->addComponent<DataManager>();
        // Initialize is what fills dataPath, so a manager has to go through this call before Save
        // or Load is used on it.
        m->Initialize();
        return m;
    }

    // Spelled out here rather than read from the manager, so a changed file name makes the tests
    // fail instead of following along.
    fs::path savePath() const { return dir_ / "gameData0019.dat"; }
    fs::path bakPath() const { return dir_ / "gameData0019.dat.bak"; }
    // Finds set-aside files by the marker in their names, for the save file and the backup alike.
    // Sorted because directory iteration has no defined order.
    std::vector<fs::path> movedAside() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().find(".unreadable-") != std::string::npos)
                out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The complete listing, sorted, so that comparing it with an expected list also catches stray
    // temporary or set-aside files.
    std::vector<std::string> fileNames() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Reads one given file without the manager, so no backup can stand in for it. A function that
    // returns a value cannot use ASSERT, so after a failed read the test goes on with whatever
    // record the result holds.
    GameData decodeFile(const fs::path& p) const {
        SaveFileRead r = readSaveFile(SaveCodec(testing::dataRegistry()), p);
        EXPECT_EQ(r.state, SaveFileState::Loaded) << p << ": " << r.error;
        return r.data;
    }
    hv::Log& log() { return world_->log(); }

    fs::path dir_;
    std::unique_ptr<hv::World> world_;
    // Borrowed from world_, which has to outlive its use.
    DataManager* manager_ = nullptr;
};

TEST_F(DataManagerTest, InitializeNamesTheSaveFileOfTheDataFolder) {
    // SetUp has already run Initialize, so the path is emptied first; otherwise the check would
    // pass on the earlier value. Both the call and the read go through the type information, which
    // also proves that the method and the field are registered under these names.
    manager_->dataPath.clear();
    const hv::TypeInfo* type = manager_->typeInfo();
    ASSERT_NE(type, nullptr);
    const hv::MethodInfo* initialize = type->findNullaryMethod("Initialize");
    ASSERT_NE(initialize, nullptr);
    initialize->invoke(static_cast<hv::Object*>(manager_), {});
    EXPECT_EQ(type->findField("dataPath")->get(static_cast<hv::Object*>(manager_)),
              hv::Value(savePath().string()));
}

TEST_F(DataManagerTest, LoadingWithNoFileGivesTheDefaultsAndWritesNothing) {
    GameData g = manager_->Load();
    EXPECT_EQ(g.gold, 2000);
    EXPECT_EQ(g.level_count_BangTong, 18);
    EXPECT_EQ(g.level_count_GaunYu, 1);
    EXPECT_TRUE(g.equipItem.empty());
    // The flags are taken from the registry rather than listed, so a flag added to the record is
    // covered without touching this test.
    std::vector<const hv::FieldInfo*> fields;
    testing::gameDataType().allFields(fields);
    for (const hv::FieldInfo* f : fields)
        if (f->valueType == hv::ValueType::Bool && !f->isList()) {
            EXPECT_FALSE(f->get(&g).asBool()) << f->name;
        }
    EXPECT_TRUE(fileNames().empty());
    EXPECT_EQ(log().countErrors(), 0u);
}

TEST_F(DataManagerTest, SaveAndLoadKeepEveryFieldAndTheListIsWrittenEmpty) {
    // The values have to lie inside their ranges, because saving and loading clamp the others and
    // the comparison would fail. Comparing dumps rather than records makes a failure show which
    // field differs.
    const GameData changed = testing::everyFieldChangedInRange();
    manager_->Save(changed);
    EXPECT_EQ(testing::dump(manager_->Load()), testing::dump(changed));

    // Another screen's manager, in a new world on the same folder, reads the same record.
    auto other = makeWorld();
    EXPECT_TRUE(attach(*other)->Load() == changed);

    // Looks at the stored graph itself: the root's equipItem refers to a list object, whose _items
    // refers to the array behind it. Each target is checked before the next step uses it. The
    // array must have no slots at all, not merely a list count of zero.
    const std::string bytes = readFile(savePath());
    hv::nrbf::ReadResult r = hv::nrbf::readGraph(bytes);
    ASSERT_TRUE(r) << r.error.message();
    const auto* list = r.graph.target(*r.graph.member(r.graph.root(), "equipItem"));
    ASSERT_NE(list, nullptr);
    const auto* items = r.graph.target(*r.graph.member(*list, "_items"));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->slotCount, 0u);
    EXPECT_EQ(log().countErrors(), 0u);
}

// Every number of the record has a range, and a file holding numbers outside it loads with each one
// clamped to the nearest end and named in a warning; the file itself is left as it is. A record
// holding such numbers is saved with them clamped.
TEST_F(DataManagerTest, NumbersOutsideTheirRangesAreClampedWhenLoaded) {
    std::vector<const hv::FieldInfo*> fields;
    testing::gameDataType().allFields(fields);
    // The two int32 limits and some smaller values, so that one number can fall inside one field's
    // range and outside another's.
    const int32_t extremes[] = {INT32_MAX, INT32_MIN, -1, 0, 1000000};
    for (int32_t extreme : extremes) {
        SCOPED_TRACE(extreme);
        GameData hostile;
        for (const hv::FieldInfo* f : fields)
            if (f->valueType == hv::ValueType::Int && !f->isList()) f->set(&hostile, hv::Value(extreme));
        // Encoded directly because Save would clamp the numbers first and the file would never
        // hold the extreme ones.
        const std::string bytes = SaveCodec(testing::dataRegistry()).encode(hostile);
        writeFile(savePath(), bytes);
        // Without this, warnings from the previous round would still be found by the searches
        // below.
        log().clear();

        const GameData loaded = manager_->Load();
        for (const hv::FieldInfo* f : fields) {
            if (f->valueType != hv::ValueType::Int || f->isList()) continue;
            SCOPED_TRACE(f->name);
            const auto range = GameData::rangeOf(f->name);
            ASSERT_TRUE(range) << "a number of the save file without a range";
            const int32_t got = f->get(&loaded).asInt();
            // For a range of 0 to 100, say, INT32_MAX has to come back as 100 and INT32_MIN as 0,
            // while 0 stays 0.
            EXPECT_EQ(got, std::clamp(extreme, range->lo, range->hi));
            // Compares two truth values, so it fails on a missing warning and equally on a warning
            // about a number that was in range. A number exactly at an end of the range counts as
            // inside.
            EXPECT_EQ(log().contains(f->name + " is " + std::to_string(extreme)),
                      extreme < range->lo || extreme > range->hi);
        }
        EXPECT_EQ(readFile(savePath()), bytes) << "loading never writes";

        // Saving holds the numbers to the same ranges.
        manager_->Save(hostile);
        const GameData saved = decodeFile(savePath());
        for (const hv::FieldInfo* f : fields) {
            if (f->valueType != hv::ValueType::Int || f->isList()) continue;
            const auto range = GameData::rangeOf(f->name);
            EXPECT_EQ(f->get(&saved).asInt(), std::clamp(extreme, range->lo, range->hi)) << f->name;
        }
        // Save turned the planted file into the backup. Removing it means the next round's Load
        // has nothing to fall back on and must read the file planted for it.
        fs::remove(bakPath());
    }
}

TEST_F(DataManagerTest, EachSaveKeepsThePreviousFileAsTheBackup) {
    // After save 1 there is only the save file; after save 2 the file holds 2 and the backup 1;
    // after save 3 they hold 3 and 2, and generation 1 is gone. A single backup is kept.
    manager_->Save(generation(1));
    EXPECT_FALSE(fs::exists(bakPath())) << "nothing to keep on the first save";
    manager_->Save(generation(2));
    manager_->Save(generation(3));
    EXPECT_TRUE(decodeFile(savePath()) == generation(3));
    EXPECT_TRUE(decodeFile(bakPath()) == generation(2));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"gameData0019.dat", "gameData0019.dat.bak"}));

    fs::remove(savePath());
    EXPECT_TRUE(manager_->Load() == generation(2)) << "with the save file gone the backup is loaded";
    EXPECT_TRUE(log().contains("Loaded the backup save file " + bakPath().string()));
}

// One way of spoiling a save file: apply receives the bytes of a good file and returns the content
// to put in its place.
struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> apply;
};

// Every entry has to yield something the reader refuses, since the test expects the file to be set
// aside each time. The garbage entry keeps the original size, so there the length alone cannot
// give the damage away.
const Damage kDamages[] = {
    {"cut short by a crash of an in-place writer",
     [](const std::string& s) { return s.substr(0, s.size() / 2); }},
    {"emptied", [](const std::string&) { return std::string(); }},
    {"overwritten with garbage", [](const std::string& s) { return std::string(s.size(), '\x5a'); }},
    {"of another format", [](const std::string&) { return std::string("{\"gold\": 999999}"); }},
    {"a flipped byte in a member count",
     [](const std::string& s) {
         // The position is fixed, so it stays right only while everything written before it keeps
         // its length.
         std::string t = s;
         t[0x6d] = '\x7f';  // the root class's member count
         return t;
     }},
};

TEST_F(DataManagerTest, AnUnreadableFileIsMovedAsideAndTheBackupLoaded) {
    for (const Damage& d : kDamages) {
        for (bool withBackup : {true, false}) {
            SCOPED_TRACE(std::string(d.name) + (withBackup ? ", with a backup" : ", without a backup"));
            // Clears the files of the previous round, set-aside ones included; otherwise
            // movedAside() would count more than one.
            for (const auto& e : fs::directory_iterator(dir_))
                fs::remove(e.path());
            log().clear();
            // With a backup, saving 1 and then 2 leaves 1 as the backup, so loading the damaged
            // file must yield generation 1. Without it, generation 2 is the first save, no backup
            // exists and the defaults are expected.
            if (withBackup) manager_->Save(generation(1));
            manager_->Save(generation(2));
            const std::string damaged = d.apply(readFile(savePath()));
            writeFile(savePath(), damaged);

            GameData loaded = manager_->Load();
            EXPECT_TRUE(loaded == (withBackup ? generation(1) : GameData()));
            const auto aside = movedAside();
            // Has to be an ASSERT, as the lines below index the first entry.
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readFile(aside[0]), damaged) << "the unreadable file is kept as it was";
            EXPECT_FALSE(fs::exists(savePath()));
            // The text searched for stops at the position, because that differs from one kind of
            // damage to the next.
            EXPECT_TRUE(log().contains("Save file " + savePath().string() + " cannot be read (at byte "));
            EXPECT_TRUE(log().contains("moved aside to " + aside[0].string()));

            // The damaged file has left the save path, so this save finds nothing there to keep
            // and the backup stays at generation 1. The set-aside copy must survive the save as
            // well.
            manager_->Save(generation(3));
            EXPECT_TRUE(decodeFile(savePath()) == generation(3));
            EXPECT_EQ(readFile(aside[0]), damaged);
            if (withBackup) {
                EXPECT_TRUE(decodeFile(bakPath()) == generation(1));
            }
        }
    }
}

TEST_F(DataManagerTest, SavingOverAnUnreadableFileMovesItAsideFirst) {
    manager_->Save(generation(1));
    manager_->Save(generation(2));
    // No Load comes between the damage and the next save, so Save has to examine the existing file
    // by itself. Had it rotated the file blindly, the backup would now be the damaged bytes and
    // generation 1 would be lost.
    writeFile(savePath(), "damaged");
    manager_->Save(generation(3));
    EXPECT_TRUE(decodeFile(savePath()) == generation(3));
    EXPECT_TRUE(decodeFile(bakPath()) == generation(1)) << "a damaged file never becomes the backup";
    const auto aside = movedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), "damaged");
}

TEST_F(DataManagerTest, UnreadableSaveAndBackupGiveTheDefaultsAndBothAreKept) {
    manager_->Save(generation(1));
    manager_->Save(generation(2));
    writeFile(savePath(), "bad save");
    writeFile(bakPath(), "bad backup");
    EXPECT_TRUE(manager_->Load() == GameData());
    const auto aside = movedAside();
    ASSERT_EQ(aside.size(), 2u);
    for (const fs::path& p : aside) {
        // A file set aside keeps its old name as the start of the new one, so the backup's copy is
        // told from the save file's by the .bak part.
        const bool wasBackup = p.filename().string().starts_with("gameData0019.dat.bak.");
        EXPECT_EQ(readFile(p), wasBackup ? "bad backup" : "bad save") << p;
    }
    EXPECT_TRUE(log().contains("No save file could be read; starting from the defaults"));
}

TEST_F(DataManagerTest, AFileFarLargerThanAnySaveIsSetAsideUnread) {
    manager_->Save(generation(1));
    manager_->Save(generation(2));
    writeFile(savePath(), "x");
    // 17 << 20 is 17 * 1048576 = 17825792 bytes, one mebibyte above the limit of 16777216. The
    // message checked below names both sizes, which shows that the file was refused for its size
    // and not for its content.
    fs::resize_file(savePath(), uintmax_t{17} << 20);  // sparse: nothing is written
    EXPECT_TRUE(manager_->Load() == generation(1));
    ASSERT_EQ(movedAside().size(), 1u);
    EXPECT_EQ(fs::file_size(movedAside()[0]), uintmax_t{17} << 20);
    EXPECT_TRUE(log().contains("the file is 17825792 bytes, more than the 16777216 a save file may have"));
}

// The process dies at the worst moment: the new file complete but not yet in place.
TEST_F(DataManagerTest, ACrashDuringSaveLeavesThePreviousProgress) {
    manager_->Save(generation(1));
    const std::string before = readFile(savePath());
    // fork copies stdio buffers that are not yet written; emptying them first keeps the child from
    // printing the same text again.
    fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so no destructor or cleanup runs and the temporary file stays
        // behind, as after a real crash. The hook is set in the child's copy of the manager only,
        // and the parent can go on using its own.
        manager_->beforeReplace = [](const fs::path&) { ::kill(::getpid(), SIGKILL); };
        manager_->Save(generation(2));
        ::_exit(3);  // the hook did not run
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the child died in the hook. Had Save returned, the child would have exited with
    // 3 and the checks below would say nothing about a crash.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    EXPECT_EQ(readFile(savePath()), before);
    bool leftover = false;
    for (const auto& name : fileNames())
        leftover |= name.find(".tmp-") != std::string::npos;
    EXPECT_TRUE(leftover) << "the dead writer's temporary file is there";
    EXPECT_TRUE(manager_->Load() == generation(1));
    // Load clears the leftover because its writer is dead, and leaves the save file alone.
    EXPECT_EQ(fileNames(), std::vector<std::string>{"gameData0019.dat"}) << "loading clears the leftovers";
}

TEST_F(DataManagerTest, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    manager_->Save(generation(1));
    const std::string before = readFile(savePath());
    {
        // Files may not grow past 100 bytes: the write fails the way a full disk fails it.
        struct sigaction ignore {};
        // Writing past the limit raises SIGXFSZ, which kills the process by default. With the
        // signal ignored the write returns an error instead, and that is the path to be tested.
        ignore.sa_handler = SIG_IGN;
        struct sigaction saved {};
        ::sigaction(SIGXFSZ, &ignore, &saved);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit back afterwards. The limit covers the whole process, which is why it spans just
        // the one save.
        small.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        manager_->Save(generation(2));
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::sigaction(SIGXFSZ, &saved, nullptr);
    }
    EXPECT_EQ(readFile(savePath()), before);
    // The exact listing shows that the partly written temporary file was removed and no backup was
    // made.
    EXPECT_EQ(fileNames(), std::vector<std::string>{"gameData0019.dat"});
    EXPECT_TRUE(log().contains("Progress not saved to " + savePath().string() + ": cannot write"));
    EXPECT_TRUE(log().contains("the previous save file is unchanged"));

    // The second way to fail: the data folder itself is gone. Save must report this and must not
    // create the folder again.
    fs::remove_all(dir_);
    log().clear();
    manager_->Save(generation(3));
    EXPECT_FALSE(fs::exists(dir_));
    EXPECT_TRUE(log().contains("Progress not saved to " + savePath().string()));
    EXPECT_TRUE(log().contains("No such file or directory"));
}

// Everything under `root` as it stands: each entry's kind, and a file's content or a link's target.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        // Looks at the link itself rather than at what it leads to. The iterator does not enter
        // linked folders by default either, so a link shows up as one entry.
        const fs::file_status st = fs::symlink_status(p);
        std::string what;
        // The kinds are sorted out before anything is read, since opening a named pipe for reading
        // would wait for a writer.
        if (fs::is_symlink(st))
            what = "link to " + fs::read_symlink(p).string();
        else if (fs::is_directory(st))
            what = "folder";
        else if (fs::is_fifo(st))
            what = "named pipe";
        else
            what = "file: " + readFile(p);
        out[p.string()] = what;
    }
    return out;
}

// `dataPath` can be set by a scene or a console line: nothing but a regular file of the device's
// data folder is ever read, moved aside or replaced, and a save to anything else changes nothing.
TEST_F(DataManagerTest, AnythingButASaveFileOfTheDataFolderIsLeftUntouched) {
    char tmpl[] = "/tmp/halvicor-outside-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path outside = tmpl;
    const fs::path systemFile = outside / "system.conf";
    struct Case {
        const char* what;
        // Called after both folders have been rebuilt, so each case starts from empty folders and
        // its links and pipes do not reach the next one.
        std::function<fs::path()> make;  // sets the case up; returns the path to save to
    };
    const Case cases[] = {
        {"a folder in the data folder",
         [&] {
             fs::create_directory(dir_ / "screens");
             writeFile(dir_ / "screens" / "lobby.json", "kept");
             return dir_ / "screens";
         }},
        {"a folder at the save file's own name",
         [&] {
             fs::create_directory(savePath());
             return savePath();
         }},
        {"a file outside the data folder", [&] { return systemFile; }},
        {"a path that climbs out of the data folder",
         [&] { return dir_ / ".." / outside.filename() / "system.conf"; }},
        {"the outside folder itself", [&] { return outside; }},
        {"a link at the save file's name leading out",
         [&] {
             fs::create_symlink(systemFile, savePath());
             return savePath();
         }},
        {"a linked folder leading out",
         [&] {
             fs::create_directory_symlink(outside, dir_ / "linked");
             return dir_ / "linked" / "system.conf";
         }},
        {"a named pipe at the save file's name",
         [&] {
             EXPECT_EQ(::mkfifo(savePath().c_str(), 0644), 0);
             return savePath();
         }},
        {"a folder at the backup's name",
         [&] {
             fs::create_directory(bakPath());
             writeFile(bakPath() / "photo.png", "kept");
             return savePath();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {dir_, outside}) {
            // remove_all deletes a link and does not follow it, so a case that linked to the
            // outside folder is cleared without touching the target.
            fs::remove_all(folder);
            fs::create_directory(folder);
        }
        writeFile(systemFile, "system settings");
        const fs::path target = c.make();
        // Taken after the case is set up, so any difference later comes from the save or the load.
        const auto dataBefore = snapshot(dir_);
        const auto outsideBefore = snapshot(outside);

        // In a child with a time limit: a save that waited at the pipe would hang the test.
        hv::test::BoundedRun run = hv::test::runBounded([&] {
            log().clear();
            manager_->dataPath = target.string();
            manager_->Save(generation(5));
            const bool refused = log().contains("Progress not saved to " + target.string()) &&
                                 log().contains("nothing was changed");
            const bool defaults = manager_->Load() == GameData();
            return refused && defaults ? 0 : 1;
        });
        ASSERT_TRUE(run.finished) << "saving and loading did not finish";
        EXPECT_EQ(run.exitCode, 0) << "the save was not refused, or the load gave more than the defaults";
        EXPECT_EQ(snapshot(dir_), dataBefore);
        EXPECT_EQ(snapshot(outside), outsideBefore);
    }
    fs::remove_all(outside);

    // The device's own save file still saves and loads.
    for (const auto& e : fs::directory_iterator(dir_))
        fs::remove_all(e.path());
    manager_->Initialize();
    manager_->Save(generation(6));
    EXPECT_TRUE(manager_->Load() == generation(6));
    EXPECT_TRUE(decodeFile(savePath()) == generation(6));
}

// Several saves of one device's file at the same moment (devices of one process on one folder)
// leave the save file and its backup, and no temporary file beside them.
TEST_F(DataManagerTest, ConcurrentSavesLeaveOnlyTheSaveFileAndItsBackup) {
    // Ensures that a save file is already there, so the threads also compete in turning it into
    // the backup.
    manager_->Save(generation(1));
    constexpr int kDevices = 4;
    std::vector<std::unique_ptr<hv::World>> worlds;
    std::vector<DataManager*> managers;
    // The worlds and managers are built before a thread starts, and each thread uses its own pair.
    // The folder is what they share.
    for (int i = 0; i < kDevices; ++i) {
        worlds.push_back(makeWorld());
        managers.push_back(attach(*worlds.back()));
    }
    std::vector<std::thread> savers;
    // i is captured by value because the loop goes on changing it while the threads run. Thread i
    // saves generation 2 + i forty times, 160 saves in all.
    for (int i = 0; i < kDevices; ++i)
        savers.emplace_back([&, i] {
            for (int n = 0; n < 40; ++n)
                managers[i]->Save(generation(2 + i));
        });
    for (auto& t : savers)
        t.join();
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"gameData0019.dat", "gameData0019.dat.bak"}));
    // Which thread finishes last is open, so generations 2 to 5 are all acceptable, while 1 would
    // mean that no save took effect. Decoding also shows that the file is one whole record.
    const GameData last = decodeFile(savePath());
    EXPECT_GE(last.clearedStageCount, 2);
    for (auto& w : worlds)
        EXPECT_EQ(w->log().countErrors(), 0u);
}

}  // namespace
}  // namespace game
