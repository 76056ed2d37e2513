/*
 * Runs one leaderboard store through the same behaviour checks on SQLite and PostgreSQL, then
 * through failure cases that exist only for a database kept as a file. The fixture gives each test
 * its own folder and collects what the store logs; the parameterized fixture on top of it picks
 * the backend and hands out stores that share one database. The later tests damage, replace or
 * lock the file and then look at three things: the returned status, the file names left in the
 * folder and the logged text. Tests that involve other processes use fork, with pipes to fix the
 * order of events.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/services/LeaderboardStore.h"
#include "server/store/PgDatabase.h"
#include "support/Bounded.h"
#include "support/PgCluster.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBoard = "board-level";

// Each test works in a folder of its own, so leftover database, lock or moved-aside files cannot
// leak from one test into another.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer.
        // Only after the call does tmpl hold the real folder name.
        std::string tmpl = (fs::temp_directory_path() / "hv-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dbPath() const { return (dir_ / "backend.sqlite").string(); }
    // The returned function holds a pointer to the fixture, so a store that uses it must not
    // outlive the test. The level is dropped; only the text is kept.
    LeaderboardStore::Logger logger() {
        return [this](LogLevel, std::string_view text) { logged_.emplace_back(text); };
    }
    // Directory iteration has no defined order. Sorting lets two listings of the same folder be
    // compared with ==.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::vector<std::string> logged_;
};

std::string numbered(const char* prefix, int n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

// Keeps the order of the entries, so one comparison checks both who is on the board and how they
// rank.
std::vector<std::string> uuidsOf(const std::vector<LeaderboardEntry>& entries) {
    std::vector<std::string> out;
    for (auto& e : entries)
        out.push_back(e.uuid);
    return out;
}

// The store's behaviour, the same on SQLite and on PostgreSQL.
enum class Backend { Sqlite, Postgres };

class StoreBehaviour : public StoreTest, public ::testing::WithParamInterface<Backend> {
protected:
    // The base set-up runs first because dbPath() needs dir_. A cluster is started only for the
    // PostgreSQL runs; under SQLite cluster_ stays null and uri_ empty, so both may be used only
    // behind a check of GetParam().
    void SetUp() override {
        StoreTest::SetUp();
        if (GetParam() == Backend::Postgres) {
            cluster_ = std::make_unique<test::PgCluster>();
            HV_REQUIRE_PG_CLUSTER(*cluster_);
            uri_ = cluster_->freshDatabase();
        }
    }
    // A store on the test's database (opened again by each call, like a restarted server).
    std::unique_ptr<LeaderboardStore> makeStore(LeaderboardStore::Options options = {}) {
        if (GetParam() == Backend::Sqlite)
            return std::make_unique<LeaderboardStore>(dbPath(), logger(), options);
        // The connect function captures a copy of the address, not the fixture's member. A store
        // therefore keeps connecting to the database it was made for, even after freshDatabase()
        // has changed uri_.
        const std::string uri = uri_;
        return std::make_unique<LeaderboardStore>([uri] { return server::PgDatabase::connect(uri); },
                                                  server::PgDatabase::redacted(uri), logger(), options);
    }
    // Gives the next makeStore() an empty database. Call it with no store open: under SQLite it
    // deletes the files themselves, and an open connection would go on using the deleted ones.
    void freshDatabase() {
        if (GetParam() == Backend::Postgres) {
            uri_ = cluster_->freshDatabase();
            return;
        }
        // The write-ahead log and shared-memory files must go with the database, or they would lie
        // beside a new file they do not belong to. fs::remove does not treat a missing file as an
        // error, so this also works before the first store exists.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(dbPath() + suffix);
    }

    std::unique_ptr<test::PgCluster> cluster_;
    std::string uri_;
};

TEST_P(StoreBehaviour, RecordReplacesThePlayersEntryAndRanksHigherScoresFirst) {
    auto store = makeStore();
    ASSERT_TRUE(store->record(kBoard, "ann", "Ann", 5'000'010, "GaunYu").ok);
    ASSERT_TRUE(store->record(kBoard, "bob", "Bob", 7'000'000, "RyuBi").ok);
    ASSERT_TRUE(store->record(kBoard, "cid", "Cid", 3'000'999, "CaoCao").ok);
    EXPECT_EQ(uuidsOf(store->range(kBoard, 1, 10).value), (std::vector<std::string>{"bob", "ann", "cid"}));

    // A lower result still replaces the better one: the board ranks the latest result.
    ASSERT_TRUE(store->record(kBoard, "bob", "Bobby", 1'000'000, "SuSu").ok);
    // Still three after four successful records: a player's second result replaces the first and
    // adds no entry.
    EXPECT_EQ(store->entryCount(kBoard).value, 3);
    auto top = store->range(kBoard, 1, 10).value;
    // An assertion, not an expectation, because top[2] below would read past the end of a shorter
    // list.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(uuidsOf(top), (std::vector<std::string>{"ann", "cid", "bob"}));
    EXPECT_EQ(top[2].score, 1'000'000);
    EXPECT_EQ(top[2].data, "SuSu");
    EXPECT_EQ(top[2].nickname, "Bobby");
    for (size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ(top[i].ranking, static_cast<int64_t>(i + 1));
}

// "No entry" has two forms that callers must tell apart: rankOf gives -1, while entryOf gives an
// entry whose ranking is 0. A board nobody has recorded on answers in the same way as a known
// board without that player.
TEST_P(StoreBehaviour, NoEntryRanksMinusOneOnKnownAndUnknownBoards) {
    auto store = makeStore();
    ASSERT_TRUE(store->record(kBoard, "ann", "Ann", 10, "").ok);
    EXPECT_EQ(store->rankOf(kBoard, "zed").value, -1);
    EXPECT_EQ(store->rankOf("never-used", "ann").value, -1);
    EXPECT_EQ(store->entryOf(kBoard, "zed").value.ranking, 0);
    EXPECT_TRUE(store->range("never-used", 1, 50).value.empty());
    // A player on one board has no place on another.
    ASSERT_TRUE(store->record("board-kills", "bob", "Bob", 3, "").ok);
    EXPECT_EQ(store->rankOf(kBoard, "bob").value, -1);
    EXPECT_EQ(store->rankOf("board-kills", "bob").value, 1);
}

// Ties are broken by when the score was reached, so the store has to keep an order of arrival
// besides the score. The three steps below show what does and does not renew a player's place in
// it.
TEST_P(StoreBehaviour, EqualScoresRankInTheOrderTheyWereReached) {
    auto store = makeStore();
    ASSERT_TRUE(store->record(kBoard, "first", "", 500, "a").ok);
    ASSERT_TRUE(store->record(kBoard, "second", "", 500, "b").ok);
    ASSERT_TRUE(store->record(kBoard, "third", "", 500, "c").ok);
    ASSERT_TRUE(store->record(kBoard, "top", "", 900, "").ok);
    EXPECT_EQ(uuidsOf(store->range(kBoard, 1, 10).value),
              (std::vector<std::string>{"top", "first", "second", "third"}));

    // Recording the score one already holds keeps the place and changes only the data.
    ASSERT_TRUE(store->record(kBoard, "first", "", 500, "again").ok);
    // Rank 2 is the place directly behind "top" with 900. Had the repeated 500 counted as a new
    // result, "first" would now be fourth.
    EXPECT_EQ(store->rankOf(kBoard, "first").value, 2);
    EXPECT_EQ(store->entryOf(kBoard, "first").value.data, "again");

    // Leaving the score and reaching it again is a new result: it queues behind the others.
    ASSERT_TRUE(store->record(kBoard, "first", "", 400, "").ok);
    ASSERT_TRUE(store->record(kBoard, "first", "", 500, "").ok);
    EXPECT_EQ(uuidsOf(store->range(kBoard, 1, 10).value),
              (std::vector<std::string>{"top", "second", "third", "first"}));
}

// The smallest 32-bit score has no positive counterpart in 32 bits, so sorting by a negated score
// of that width would overflow. Zero and -1 check the order around the change of sign.
TEST_P(StoreBehaviour, ExtremeScoresKeepTheirOrder) {
    auto store = makeStore();
    const std::vector<std::pair<std::string, int32_t>> entries = {
        {"min", std::numeric_limits<int32_t>::min()},
        {"neg", -1},
        {"zero", 0},
        {"max", std::numeric_limits<int32_t>::max()}};
    for (auto& [who, score] : entries)
        ASSERT_TRUE(store->record(kBoard, who, who, score, "").ok);
    auto all = store->range(kBoard, 1, 10).value;
    EXPECT_EQ(uuidsOf(all), (std::vector<std::string>{"max", "zero", "neg", "min"}));
    EXPECT_EQ(all.back().score, std::numeric_limits<int32_t>::min());
}

TEST_P(StoreBehaviour, RangesPastTheEndAndInTheMiddle) {
    LeaderboardStore::Options small;
    // With so small a capacity ten entries cannot share one run, so the ranges below have to
    // start, end and continue across run borders.
    small.blockCapacity = 3;
    auto store = makeStore(small);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(store->record(kBoard, numbered("p", i), "", 100 - i, "").ok);

    struct Case {
        int64_t first, last;
        std::vector<std::string> expected;
    };
    // Player p(i) has score 100 - i and so rank i + 1; ranks 4 to 6 are p3, p4 and p5. Both ends
    // of a range are inclusive. A range reaching past the tenth entry is cut short (9 to 12 gives
    // two entries), and one starting beyond it is empty, not an error.
    const std::vector<Case> cases = {
        {1, 50, {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}},
        {4, 6, {"p3", "p4", "p5"}},
        {9, 12, {"p8", "p9"}},
        {11, 20, {}},
        {5, 5, {"p4"}},
    };
    for (auto& c : cases) {
        auto got = store->range(kBoard, c.first, c.last).value;
        EXPECT_EQ(uuidsOf(got), c.expected) << c.first << ".." << c.last;
        // Rankings are places on the whole board, not within the page: for 4..6 the first entry
        // returned carries ranking 4.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].ranking, c.first + static_cast<int64_t>(i));
    }
}

// The run counts must agree with plain counting after any mix of new entries, replacements, ties and
// moves across runs; small runs make every record split or empty one.
TEST_P(StoreBehaviour, RunCountsAgreeWithCountingUnderRandomRecords) {
    for (int32_t capacity : {2, 3, 7}) {
        SCOPED_TRACE(capacity);
        freshDatabase();
        LeaderboardStore::Options options;
        options.blockCapacity = capacity;
        auto store = makeStore(options);
        // A fixed seed for each capacity (1236, 1237 and 1241) makes a failure repeatable with the
        // same standard library.
        std::mt19937 rng(1234 + capacity);
        // Sixty players and only sixteen different scores: as soon as seventeen players are on the
        // board, ties cannot be avoided. With 600 steps, at least 540 records replace an earlier
        // entry.
        std::uniform_int_distribution<int> player(0, 59), score(0, 15);
        // A plain model of the board, holding the last score of each player. The store's size and
        // scores are checked against it.
        std::map<std::string, int32_t> latest;
        for (int step = 0; step < 600; ++step) {
            std::string who = numbered("u", player(rng));
            int32_t s = score(rng) * 1000;
            ASSERT_TRUE(store->record(kBoard, who, who, s, "").ok);
            latest[who] = s;
            // The full comparison costs several queries per entry, so it runs only after every
            // fiftieth record: at steps 49, 99 and so on up to 599, twelve times per capacity.
            if (step % 50 != 49) continue;
            auto all = store->range(kBoard, 1, 1000).value;
            ASSERT_EQ(all.size(), latest.size());
            for (size_t i = 0; i < all.size(); ++i) {
                // Three independent answers must agree for each player: the place in the full
                // list, the rank from the run counts and the rank from plain counting. A wrong
                // count in one run would shift rankOf but not the other two.
                EXPECT_EQ(store->rankOf(kBoard, all[i].uuid).value, static_cast<int64_t>(i + 1));
                EXPECT_EQ(store->rankByCounting(kBoard, all[i].uuid).value, static_cast<int64_t>(i + 1));
                EXPECT_EQ(all[i].score, latest[all[i].uuid]);
                // Equal neighbours are allowed here because ties are common.
                if (i > 0) {
                    EXPECT_GE(all[i - 1].score, all[i].score);
                }
            }
            // Paging through runs gives the same order as one read.
            std::vector<LeaderboardEntry> paged;
            // Pages of four do not match the run capacities of 2, 3 and 7, so they begin and end
            // inside runs. The last page may ask past the end: with 58 entries it asks for 57 to
            // 60 and gets two.
            for (int64_t first = 1; first <= static_cast<int64_t>(all.size()); first += 4) {
                auto page = store->range(kBoard, first, first + 3).value;
                paged.insert(paged.end(), page.begin(), page.end());
            }
            EXPECT_EQ(uuidsOf(paged), uuidsOf(all));
        }
    }
}

// The inner block destroys the first store before the second is made, so the entry can only come
// from the database and not from anything held in memory.
TEST_P(StoreBehaviour, EntriesOutliveTheStore) {
    {
        auto store = makeStore();
        ASSERT_TRUE(store->record(kBoard, "ann", "Ann", 42, "JooYu").ok);
    }
    auto again = makeStore();
    auto e = again->entryOf(kBoard, "ann").value;
    EXPECT_EQ(e.ranking, 1);
    EXPECT_EQ(e.score, 42);
    EXPECT_EQ(e.data, "JooYu");
    EXPECT_EQ(e.nickname, "Ann");
}

TEST_P(StoreBehaviour, FailedTransactionLeavesNothingBehind) {
    auto store = makeStore();
    ASSERT_TRUE(store->record(kBoard, "ann", "", 1, "").ok);
    StoreStatus s = store->inTransaction([&] {
        // EXPECT and not ASSERT, since a failed ASSERT returns without a value and this lambda
        // must return a status. The record itself succeeds; it is the failure returned next that
        // undoes it.
        EXPECT_TRUE(store->record(kBoard, "bob", "", 2, "").ok);
        return StoreStatus::failure("stop");
    });
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(store->entryCount(kBoard).value, 1);
    EXPECT_EQ(store->rankOf(kBoard, "bob").value, -1);
    // Bob's 2 would have ranked above Ann's 1, so rank 1 shows that the ranking was rolled back
    // together with the entry.
    EXPECT_EQ(store->rankOf(kBoard, "ann").value, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreBehaviour, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST_F(StoreTest, UnwritableFolderFailsWithTheReasonAndRecoversLater) {
    // A regular file where the folder should be: no folder can be created below it.
    fs::path blocker = dir_ / "blocked";
    // The temporary stream is closed at the end of this statement, so the file is in place before
    // the store tries its path.
    std::ofstream(blocker) << "not a folder";
    LeaderboardStore store((blocker / "backend.sqlite").string());
    StoreStatus s = store.record(kBoard, "ann", "", 1, "");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find((blocker / "backend.sqlite").string()), std::string::npos) << s.message;
    // Reading also reports a failure here. A store that cannot open must not answer -1, which
    // would mean that the player has no entry.
    EXPECT_FALSE(store.rankOf(kBoard, "ann").ok);
    EXPECT_FALSE(store.isOpen());

    // The same store object is used again: a failed open is not remembered, and the next record
    // tries once more. Removing the blocker leaves no folder at that path, so the store has to
    // create it.
    fs::remove(blocker);
    EXPECT_TRUE(store.record(kBoard, "ann", "", 1, "").ok);
    EXPECT_EQ(store.rankOf(kBoard, "ann").value, 1);
}

void damageFile(const std::string& path, std::streamoff at, size_t bytes) {
    // Opening for both reading and writing keeps the existing content; output mode alone would
    // empty the file. Only the given bytes are overwritten.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    std::string junk(bytes, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

TEST_F(StoreTest, DamagedFileIsMovedAsideAndANewOneStarted) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    // The first 100 bytes of an SQLite file are its header. With pages of 4096 bytes, the second
    // case starts at 12298 in the fourth page and ends at 15298, before that page does at 16384,
    // leaving the header intact. The third case replaces the whole file.
    const std::vector<Case> cases = {
        {"header overwritten", [](const std::string& p) { damageFile(p, 0, 100); }},
        {"a page in the middle overwritten",
         [](const std::string& p) { damageFile(p, 4096 * 3 + 10, 3000); }},
        {"a file of another kind",
         [](const std::string& p) { std::ofstream(p, std::ios::trunc) << "hello"; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, since the check below expects exactly one file
        // moved aside.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        logged_.clear();
        {
            LeaderboardStore store(dbPath());
            // The long names and 300 rows make the file large enough to have pages in the middle.
            // This store gets no logger, so the single message expected later comes from the store
            // that finds the damage.
            for (int i = 0; i < 300; ++i)
                ASSERT_TRUE(store.record(kBoard, numbered("p", i), std::string(40, 'n'), i, "x").ok);
        }
        ASSERT_TRUE(fs::exists(dbPath()));
        // Closing the last connection folds the write-ahead log into the database and deletes it.
        // Were it still there, part of the data would lie outside the file being damaged.
        ASSERT_FALSE(fs::exists(dbPath() + "-wal"));
        c.damage(dbPath());
        std::ifstream in(dbPath(), std::ios::binary);
        std::string damagedBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        LeaderboardStore store(dbPath(), logger());
        EXPECT_TRUE(store.open().ok);
        // The rows of the damaged file are not carried over: the new database starts empty, and
        // the next record takes rank 1.
        EXPECT_EQ(store.rankOf(kBoard, "p1").value, -1);
        ASSERT_TRUE(store.record(kBoard, "new", "", 7, "").ok);
        EXPECT_EQ(store.rankOf(kBoard, "new").value, 1);

        std::vector<std::string> aside;
        for (auto& name : files())
            if (name.find(".damaged-") != std::string::npos) aside.push_back(name);
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream kept(dir_ / aside[0], std::ios::binary);
        std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        // The old file must be kept byte for byte, since it is the only copy left of the earlier
        // entries.
        EXPECT_EQ(keptBytes, damagedBytes);
        ASSERT_EQ(logged_.size(), 1u);
        EXPECT_NE(logged_[0].find("moved it to " + (dir_ / aside[0]).string()), std::string::npos)
            << logged_[0];
    }
}

// The first round leaves a working new database, which the second overwrites with other garbage.
// Both moved files must survive, so the store has to choose a name not yet taken, even when the
// rounds follow each other at once.
TEST_F(StoreTest, ASecondDamagedFileDoesNotReplaceTheFirstMovedAside) {
    for (int round = 0; round < 2; ++round) {
        std::ofstream(dbPath(), std::ios::trunc) << "garbage " << round;
        LeaderboardStore store(dbPath());
        ASSERT_TRUE(store.open().ok);
    }
    std::vector<std::string> contents;
    for (auto& name : files()) {
        if (name.find(".damaged-") == std::string::npos) continue;
        std::ifstream in(dir_ / name);
        contents.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Which moved file is listed first depends on the names the store picked, so the contents are
    // sorted before comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"garbage 0", "garbage 1"}));
}

// Only regular files are opened as the database and its companions: a folder, a pipe or a link at
// one of their names fails the open, and nothing is moved, created or waited at.
TEST_F(StoreTest, WhatIsNoRegularFileIsNeitherOpenedNorMovedAside) {
    // Placed beside the test's folder and not in it, so it stays out of files() and outlasts the
    // clearing between cases. TearDown does not cover it, so the test removes it at the end.
    const fs::path outside = fs::path(dir_.string() + "-outside");
    struct Case {
        const char* what;
        const char* found;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a folder at the database's name", "is a folder", [&] { fs::create_directory(dbPath()); }},
        {"a named pipe at the database's name", "is a named pipe",
         [&] { ASSERT_EQ(::mkfifo(dbPath().c_str(), 0644), 0); }},
        {"a named pipe at the write-ahead log's name", "is a named pipe",
         [&] { ASSERT_EQ(::mkfifo((dbPath() + "-wal").c_str(), 0644), 0); }},
        {"a link to a file elsewhere", "is a symbolic link",
         [&] {
             std::ofstream(outside) << "someone else's file";
             fs::create_symlink(outside, dbPath());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make();
        const std::vector<std::string> before = files();
        // Opening a named pipe can block until someone opens its other end, so the attempt runs
        // under a time limit. The result comes back as an exit code: 0 only if the open fails with
        // the expected words and a record is refused as well.
        test::BoundedRun run = test::runBounded([&] {
            LeaderboardStore store(dbPath());
            StoreStatus opened = store.open();
            bool refused = !opened.ok && opened.message.find(c.found) != std::string::npos &&
                           opened.message.find("it is left as it is") != std::string::npos;
            return refused && !store.record(kBoard, "ann", "", 1, "").ok ? 0 : 1;
        });
        ASSERT_TRUE(run.finished) << "opening did not finish";
        EXPECT_EQ(run.exitCode, 0);
        // Equal listings mean that nothing was renamed and that no new file, such as a lock or a
        // log, was left beside what was found.
        EXPECT_EQ(files(), before);
    }
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "someone else's file");
    fs::remove(outside);
}

// A database that looks damaged is not moved aside while another process has it open.
TEST_F(StoreTest, ADamagedFileOpenInAnotherProcessIsLeftInPlace) {
    std::ofstream(dbPath()) << "garbage";
    // The child uses ready to say that it holds the lock; the parent uses release to let it go, by
    // closing its end and not by writing.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Text still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);  // never outlives a stuck parent
        ::close(release[1]);
        ::close(ready[0]);
        // Holds the lock an open store holds (the garbage itself could not be opened).
        int fd = ::open((dbPath() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
        // The lock lasts as long as the descriptor is open, here until the child exits. If locking
        // fails the child sends 'n', so the parent stops at once instead of testing without a
        // lock.
        bool locked = fd >= 0 && ::flock(fd, LOCK_SH) == 0;
        char byte = locked ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    // Waits until the lock is held; otherwise the store below could open first and move the file.
    // The parent has closed its own write end, so if the child dies early this returns 0 instead
    // of blocking.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    {
        LeaderboardStore store(dbPath(), logger());
        StoreStatus opened = store.open();
        EXPECT_FALSE(opened.ok);
        EXPECT_NE(opened.message.find("another process has it open"), std::string::npos) << opened.message;
        for (auto& name : files())
            EXPECT_EQ(name.find(".damaged-"), std::string::npos) << name;
        std::ifstream in(dbPath());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  "garbage");
    }
    ::close(release[1]);
    int status = 0;
    // The child's exit is what drops the lock, so it must be over before the next store opens.
    // Closing the release pipe above ended the child's read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);

    LeaderboardStore store(dbPath(), logger());
    EXPECT_TRUE(store.open().ok) << "with the other process gone it is moved aside";
    int aside = 0;
    for (auto& name : files())
        aside += name.find(".damaged-") != std::string::npos;
    EXPECT_EQ(aside, 1);
}

// Game processes starting at the same moment on one new database: every one waits for the one
// making the schema, none takes the half-made file for a damaged one, and no entry is lost.
TEST_F(StoreTest, StoresOpeningAtOnceInSeveralProcessesShareOneDatabase) {
    constexpr int kRounds = 12;
    constexpr int kProcesses = 4;
    constexpr int kRecords = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        int go[2];
        // The pipe is a starting gate: nobody writes to it, and the children's reads return only
        // when the last write end is closed. That is why each child first closes the copy it
        // inherited.
        ASSERT_EQ(::pipe(go), 0);
        std::fflush(nullptr);
        std::vector<pid_t> children;
        for (int k = 0; k < kProcesses; ++k) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::alarm(30);
                ::close(go[1]);
                char c;
                (void)!::read(go[0], &c, 1);  // all start when the parent closes the pipe
                // Created after the fork, because an SQLite connection must not be carried from
                // one process into another.
                LeaderboardStore store(dbPath());
                // Each id holds the process and the record number, such as "p2-7", so no process
                // replaces another's entry and a lost record shows in the total.
                for (int i = 0; i < kRecords; ++i) {
                    StoreStatus s =
                        store.record(kBoard, "p" + std::to_string(k) + "-" + std::to_string(i), "", i, "");
                    if (!s.ok) {
                        std::fprintf(stderr, "%s\n", s.message.c_str());
                        ::_exit(1);
                    }
                }
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (pid_t pid : children) {
            int status = 0;  // bounded: each child ends itself by its alarm
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // A child killed by its alarm has not exited normally, so a hang counts as a failure
            // here too.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process failed to record";
        }
        for (auto& name : files())
            EXPECT_EQ(name.find(".damaged-"), std::string::npos) << name;
        LeaderboardStore store(dbPath());
        // Four processes with twenty records each: 80 entries, read by a store opened after all
        // children have ended.
        EXPECT_EQ(store.entryCount(kBoard).value, kProcesses * kRecords);
    }
}

}  // namespace
}  // namespace hv
