/*
 * Keeps score boards in one SQLite file and answers rank and place queries mostly from stored
 * counts. Each entry carries an order key whose ascending order is the board's ranking, and each
 * board's keys are cut into runs whose sizes are kept in the blocks table, so a rank is the sizes
 * of the earlier runs plus a short count inside one run. Requests pass through guarded(), which
 * opens the database on demand and turns SqlError into a failed status. Writes run inside a
 * Savepoint, so entries and run sizes change together or not at all. A file found damaged is moved
 * aside under an exclusive lock, and a new one is made at the next open.
 */
#include "platform/services/LeaderboardStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

#include "platform/core/AtomicFile.h"

namespace hv {

namespace {

namespace fs = std::filesystem;

// Marks the file as ours, so a foreign SQLite file at the path is moved aside rather than written into.
constexpr int32_t kApplicationId = 0x48764c42;
// Stored in the file as user_version. A file with a higher number is refused and left in place,
// not treated as damaged.
constexpr int32_t kSchemaVersion = 1;

// An entry's order key: ascending key is rank order (higher score first, then earlier result first).
constexpr int64_t kSeqSpan = int64_t{1} << 31;
// Lower than any value orderKey() can return, so the run that starts here covers every key below
// the second run.
constexpr int64_t kFirstBlock = std::numeric_limits<int64_t>::min();

// The score fills the high part and the sequence number the low part. Score 5 with seq 3 gives
// -10737418237, and score 6 with seq 9 gives -12884901879, which is smaller and so ranks first.
// The product must be taken in 64 bits: the extreme scores reach about 2^62 in size, which still
// leaves room for seq.
int64_t orderKey(int32_t score, int64_t seq) {
    return -static_cast<int64_t>(score) * kSeqSpan + seq;
}

// In blocks, a row says that `count` entries of the board have keys from `lo` up to the next row's
// `lo`. The counts are maintained by the code, not by triggers, so every change to entries.ord has
// to be matched there in the same transaction. The unique index on (board, ord) serves both the
// range reads and the search for a run's median.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS boards(
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    next_seq INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS players(
    id INTEGER PRIMARY KEY,
    uuid TEXT NOT NULL UNIQUE,
    nickname TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS entries(
    board INTEGER NOT NULL,
    player INTEGER NOT NULL,
    score INTEGER NOT NULL,
    data TEXT NOT NULL,
    ord INTEGER NOT NULL,
    PRIMARY KEY(board, player)) WITHOUT ROWID;
CREATE UNIQUE INDEX IF NOT EXISTS entries_by_ord ON entries(board, ord);
CREATE TABLE IF NOT EXISTS blocks(
    board INTEGER NOT NULL,
    lo INTEGER NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY(board, lo)) WITHOUT ROWID;
)sql";

struct SqlError {
    int code;
    std::string message;

    // Extended result codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) &
    // 0xff is 11, which is SQLITE_CORRUPT.
    bool damaged() const {
        int primary = code & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    }
};

// The connection's message describes its latest failed call, so this must run before anything else
// is called on the same connection.
[[noreturn]] void fail(sqlite3* db, int rc) {
    throw SqlError{rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

void exec(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
}

// Owns one prepared statement for as long as the object lives. Its parameters and cursor are
// shared by whoever uses it, so only one Query may be active on it at a time.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr);
        if (rc != SQLITE_OK) fail(db, rc);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    sqlite3_stmt* get() { return s_; }
    sqlite3* db() { return db_; }

private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

// One use of a prepared statement: binds in order, steps, and resets it when done.
class Query {
public:
    // SQLite numbers parameters from 1, and the comma fold runs left to right, so the arguments
    // must stand in the order of the question marks in the SQL.
    template <class... Args>
    explicit Query(Stmt& st, const Args&... args) : st_(st) {
        int i = 0;
        (bindOne(++i, args), ...);
    }
    // Without the reset a statement stopped before its last row would keep its read open and could
    // not be bound again.
    ~Query() {
        sqlite3_reset(st_.get());
        sqlite3_clear_bindings(st_.get());
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool next() {
        int rc = sqlite3_step(st_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(st_.db(), rc);
    }
    // For statements whose rows do not matter; stepping to the end makes sure the work is finished
    // and errors are thrown.
    void run() {
        while (next()) {
        }
    }
    int64_t integer(int col) { return sqlite3_column_int64(st_.get(), col); }
    // The text is fetched before its length because sqlite3_column_text may convert the value, and
    // the byte count must be that of the converted text. SQL NULL becomes an empty string.
    std::string text(int col) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_.get(), col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_.get(), col))) : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(st_.db(), rc);
    }
    void bindOne(int i, int64_t v) { check(sqlite3_bind_int64(st_.get(), i, v)); }
    void bindOne(int i, int32_t v) { check(sqlite3_bind_int64(st_.get(), i, v)); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the binding.
    void bindOne(int i, std::string_view v) {
        check(sqlite3_bind_text64(st_.get(), i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }

    Stmt& st_;
};

// Reads the first column of the first row, or 0 when there is no row. The temporary Query lives
// until the end of the caller's full expression, and then resets its statement.
int64_t single(Query&& q) {
    if (!q.next()) return 0;
    return q.integer(0);
}

// Savepoints nest, so a record inside inTransaction joins the outer transaction. The outermost one
// is a write transaction begun at once: it waits (the busy timeout) for another process's writer
// instead of reading first and failing when it turns out another process wrote meanwhile.
class Savepoint {
public:
    // Autocommit is on exactly when no transaction is open, which tells the outermost Savepoint
    // from a nested one. Nested ones can share the name hv because SQLite resolves a name to the
    // most recent savepoint that bears it.
    explicit Savepoint(sqlite3* db) : db_(db), outermost_(sqlite3_get_autocommit(db) != 0) {
        exec(db_, outermost_ ? "BEGIN IMMEDIATE" : "SAVEPOINT hv");
    }
    // Undoes the work unless release() succeeded. It calls sqlite3_exec directly and ignores the
    // result, since it may run while a SqlError is unwinding and a second exception would end the
    // program.
    ~Savepoint() {
        if (done_) return;
        if (outermost_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; RELEASE then
            // removes it, so that the outer transaction's own statements match again.
            sqlite3_exec(db_, "ROLLBACK TO hv", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE hv", nullptr, nullptr, nullptr);
        }
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // done_ is set only after the statement succeeds, so a COMMIT that throws is still rolled back
    // by the destructor.
    void release() {
        exec(db_, outermost_ ? "COMMIT" : "RELEASE hv");
        done_ = true;
    }

private:
    sqlite3* db_;
    bool outermost_;
    bool done_ = false;
};

// Local time to the second. Two calls within one second give the same text, which is why
// moveAside() also tries numbered names.
std::string timestamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Suffixes of the files SQLite may keep for one database, among them the write-ahead log, its
// shared-memory index and the rollback journal. They are checked and moved as a set, because a log
// or journal left at the old path could be applied to the new database made there.
constexpr const char* kCompanions[] = {"", "-wal", "-shm", "-journal"};

// Every open store holds a shared lock on this file beside the database; the database is moved
// aside only under the exclusive lock, so never while another store (of any process) has it open.
// A file of its own, because closing any other descriptor of the database itself would drop the
// database's own locks.
constexpr const char* kOpenLockSuffix = ".lock";

// Opens (creating) the open-lock file of a database and takes `how` on it; -1 with `error` set.
int takeOpenLock(const std::string& database, int how, std::string& error) {
    const std::string path = database + kOpenLockSuffix;
    // O_NOFOLLOW refuses a symbolic link, O_NONBLOCK keeps the open from waiting on a special
    // file, and O_CLOEXEC keeps a started program from inheriting the descriptor and with it the
    // lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // The text is built before the descriptor is closed, because close() may overwrite errno.
        error = fd < 0 ? "cannot open its lock file " + path + ": " + std::strerror(errno)
                       : "its lock file " + path + " is not a regular file";
        if (fd >= 0) ::close(fd);
        return -1;
    }
    int rc;
    do {
        // A flock belongs to the open file description, so two stores in one process exclude each
        // other just as two processes do. A signal can interrupt the wait, and then it is tried
        // again.
        rc = ::flock(fd, how);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error = errno == EWOULDBLOCK ? "another process has it open"
                                     : "cannot lock " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor; closing it gives up the lock.
    return fd;
}

}  // namespace

// One open connection with everything that must live and die with it. LeaderboardStore holds it in
// db_ only after openOnce() has finished completely, so a set db_ means that the schema and the
// statements exist.
struct LeaderboardStore::Db {
    struct Block {
        int64_t lo = kFirstBlock;
        int64_t count = 0;
    };

    Db(sqlite3* h, int lock) : handle(h), openLock(lock) {}
    // Order matters: statements are finalized first, since sqlite3_close_v2 would otherwise keep
    // the connection alive behind them, and the lock goes last so that nobody moves the files
    // while they are still open.
    ~Db() {
        statements.reset();
        sqlite3_close_v2(handle);
        if (openLock >= 0) ::close(openLock);  // after the database is closed
    }

    // Prepared once the schema exists.
    struct Statements {
        explicit Statements(sqlite3* db)
            : selBoard(db, "SELECT id FROM boards WHERE code=?"),
              insBoard(db, "INSERT INTO boards(code) VALUES(?)"),
              takeSeq(db, "UPDATE boards SET next_seq=next_seq+1 WHERE id=? RETURNING next_seq-1"),
              selPlayer(db, "SELECT id, nickname FROM players WHERE uuid=?"),
              insPlayer(db, "INSERT INTO players(uuid, nickname) VALUES(?, ?)"),
              updPlayer(db, "UPDATE players SET nickname=? WHERE id=?"),
              selEntry(db, "SELECT score, ord, data FROM entries WHERE board=? AND player=?"),
              insEntry(db, "INSERT INTO entries(board, player, score, data, ord) VALUES(?, ?, ?, ?, ?)"),
              updEntry(db, "UPDATE entries SET score=?, data=?, ord=? WHERE board=? AND player=?"),
              updData(db, "UPDATE entries SET data=? WHERE board=? AND player=?"),
              findBlock(db, "SELECT lo, count FROM blocks WHERE board=? AND lo<=? ORDER BY lo DESC LIMIT 1"),
              addToBlock(db, "UPDATE blocks SET count=count+? WHERE board=? AND lo=?"),
              setBlock(db, "UPDATE blocks SET count=? WHERE board=? AND lo=?"),
              delBlock(db, "DELETE FROM blocks WHERE board=? AND lo=?"),
              insBlock(db, "INSERT INTO blocks(board, lo, count) VALUES(?, ?, ?)"),
              nthFrom(db, "SELECT ord FROM entries WHERE board=? AND ord>=? ORDER BY ord LIMIT 1 OFFSET ?"),
              sumBefore(db, "SELECT COALESCE(SUM(count), 0) FROM blocks WHERE board=? AND lo<?"),
              sumAll(db, "SELECT COALESCE(SUM(count), 0) FROM blocks WHERE board=?"),
              countBetween(db, "SELECT COUNT(*) FROM entries WHERE board=? AND ord>=? AND ord<?"),
              countBefore(db, "SELECT COUNT(*) FROM entries WHERE board=? AND ord<?"),
              blocksInOrder(db, "SELECT lo, count FROM blocks WHERE board=? ORDER BY lo"),
              rangeFrom(
                  db,
                  "SELECT p.uuid, p.nickname, e.score, e.data FROM entries e JOIN players p ON p.id=e.player"
                  " WHERE e.board=? AND e.ord>=? ORDER BY e.ord LIMIT ? OFFSET ?") {}

        Stmt selBoard, insBoard, takeSeq, selPlayer, insPlayer, updPlayer, selEntry, insEntry, updEntry,
            updData, findBlock, addToBlock, setBlock, delBlock, insBlock, nthFrom, sumBefore, sumAll,
            countBetween, countBefore, blocksInOrder, rangeFrom;
    };

    Statements& q() { return *statements; }

    // 0 when there is no such board.
    int64_t boardId(std::string_view code) {
        // Automatically assigned row ids start at 1, so 0 is free to mean "none" here and in
        // playerId().
        Query qu(q().selBoard, code);
        return qu.next() ? qu.integer(0) : 0;
    }
    // Every board starts with one empty run at kFirstBlock. blockOf() relies on that row, so a
    // board must not be created in any other way.
    int64_t makeBoard(std::string_view code) {
        Query(q().insBoard, code).run();
        int64_t id = sqlite3_last_insert_rowid(handle);
        Query(q().insBlock, id, kFirstBlock, int64_t{0}).run();
        return id;
    }
    int64_t playerId(std::string_view uuid) {
        Query qu(q().selPlayer, uuid);
        return qu.next() ? qu.integer(0) : 0;
    }
    // A player's row is shared by all boards, so a new nickname shows on each of them. An
    // unchanged nickname costs no write.
    int64_t upsertPlayer(std::string_view uuid, std::string_view nickname) {
        {
            Query qu(q().selPlayer, uuid);
            if (qu.next()) {
                int64_t id = qu.integer(0);
                bool same = qu.text(1) == nickname;
                if (!same) Query(q().updPlayer, nickname, id).run();
                return id;
            }
        }
        Query(q().insPlayer, uuid, nickname).run();
        return sqlite3_last_insert_rowid(handle);
    }

    // Finds the run with the greatest low key not above `ord`: with runs starting at kFirstBlock,
    // 100 and 200, key 150 belongs to the run at 100. No result means the first run is missing,
    // which is reported as corruption so that the file is replaced.
    Block blockOf(int64_t board, int64_t ord) {
        Query qu(q().findBlock, board, ord);
        if (!qu.next()) throw SqlError{SQLITE_CORRUPT, "a board has lost its first run of places"};
        return {qu.integer(0), qu.integer(1)};
    }

    // The entry must already be in the entries table, because a split looks up the median there.
    // With capacity 4, a run holding 10, 20, 30 and 40 that gains 25 has count 5 and keep 2; the
    // key at offset 2 is 25, so the old run keeps 2 entries and a new run starts at 25 with 3.
    void addEntryToBlocks(int64_t board, int64_t ord, int64_t capacity) {
        Block b = blockOf(board, ord);
        int64_t count = b.count + 1;
        if (count <= capacity) {
            Query(q().addToBlock, int64_t{1}, board, b.lo).run();
            return;
        }
        // The run's entries are the first `count` entries from its low key, so its median is found from
        // the index without knowing where the next run starts.
        int64_t keep = count / 2;
        int64_t median = single(Query(q().nthFrom, board, b.lo, keep));
        Query(q().setBlock, keep, board, b.lo).run();
        Query(q().insBlock, board, median, count - keep).run();
    }

    // Takes the key the entry had before the change and touches only the counts, so the entries
    // table may already hold the new key. When a run is deleted its key range falls to the run
    // before it, as blockOf() then finds that one.
    void removeEntryFromBlocks(int64_t board, int64_t ord) {
        Block b = blockOf(board, ord);
        // An empty run joins the one before it; the first run stays so that every key has a run.
        if (b.count <= 1 && b.lo != kFirstBlock)
            Query(q().delBlock, board, b.lo).run();
        else
            Query(q().addToBlock, int64_t{-1}, board, b.lo).run();
    }

    // The inner count stops short of `ord` itself, hence the 1 added. For the second entry of the
    // second run, with 3 entries in the first, that is 3 + 1 + 1 = 5.
    int64_t rankAt(int64_t board, int64_t ord) {
        Block b = blockOf(board, ord);
        int64_t before = single(Query(q().sumBefore, board, b.lo));
        int64_t within = single(Query(q().countBetween, board, b.lo, ord));
        return before + within + 1;
    }

    sqlite3* handle;
    int openLock;
    std::unique_ptr<Statements> statements;
    // How many guarded() calls are running inside one another; above 1 only while inTransaction()
    // work calls other requests.
    int depth = 0;
    // The first damage message seen, held until the outermost request has ended and the file can
    // be moved.
    std::string damage;
};

LeaderboardStore::LeaderboardStore(std::string path, Logger logger, Options options)
    : path_(std::move(path)), logger_(std::move(logger)), options_(options) {
    // With at least 2, a split happens at 3 entries or more, so both halves get at least one and
    // the new run's low key differs from the old one's.
    if (options_.blockCapacity < 2) options_.blockCapacity = 2;
}

LeaderboardStore::LeaderboardStore(std::string path, Logger logger)
    : LeaderboardStore(std::move(path), std::move(logger), Options{}) {}

LeaderboardStore::~LeaderboardStore() = default;

bool LeaderboardStore::isOpen() const {
    return db_ != nullptr;
}

void LeaderboardStore::log(LogLevel level, std::string_view text) const {
    if (logger_) logger_(level, text);
}

// Requests reopen the database by themselves, so closing is not final.
void LeaderboardStore::close() {
    db_.reset();
}

StoreStatus LeaderboardStore::open() {
    if (db_) return {};
    std::string damage;
    StoreStatus s = openPatiently(damage);
    // Only a failure that names damage leads to moving the file. Others, such as a missing folder
    // or a newer schema, leave it where it is. The second attempt is not followed by another move,
    // so open() cannot loop.
    if (s.ok || damage.empty()) return s;
    StoreStatus moved = moveAside(damage);
    if (!moved.ok) return moved;
    damage.clear();
    return openPatiently(damage);
}

// While another process opens the same new database, some steps (switching the journal mode, the
// first read of a file another process is turning to write-ahead logging) answer "busy" at once
// instead of waiting: those are tried again for a few seconds.
StoreStatus LeaderboardStore::openPatiently(std::string& damage) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        bool busy = false;
        StoreStatus s = openOnce(damage, busy);
        // The deadline is checked between tries only. A single try may itself wait for the busy
        // timeout, so the whole call can last longer than five seconds.
        if (s.ok || !busy || std::chrono::steady_clock::now() >= deadline) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Makes one attempt. db_ is set on the last step, so a return or exception before that closes the
// handle and the lock through the local Db. `damage` is filled when the file should be replaced,
// `busy` is set when another try may succeed.
StoreStatus LeaderboardStore::openOnce(std::string& damage, bool& busy) {
    const std::string where = "backend database " + path_;
    if (path_.empty()) return StoreStatus::failure("backend database: there is no data folder to keep it in");
    fs::path p(path_);
    if (p.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(p.parent_path(), ec);
        if (ec) return StoreStatus::failure(where + ": cannot create its folder: " + ec.message());
    }
    // Only regular files are opened as the database and its companions: SQLite would follow a link
    // and wait forever at a named pipe.
    for (const char* c : kCompanions) {
        IoStatus usable = checkRegularOrMissing(path_ + c);
        if (!usable) return StoreStatus::failure(where + ": " + usable.error + "; it is left as it is");
    }
    std::string lockError;
    // The shared lock is taken before SQLite touches the file, and it waits while another store
    // holds the exclusive lock to move the files aside.
    int lock = takeOpenLock(path_, LOCK_SH, lockError);
    if (lock < 0) return StoreStatus::failure(where + ": " + lockError);
    sqlite3* h = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so two threads must
    // not use one store at the same time.
    int rc = sqlite3_open_v2(
        path_.c_str(), &h,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it must be closed as well,
    // so Db takes it over before rc is looked at.
    auto db = std::make_unique<Db>(h, lock);
    if (rc != SQLITE_OK)
        return StoreStatus::failure(where +
                                    ": cannot open it: " + (h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, 5000);
    try {
        // What the file holds is judged under the database's write lock, in the same transaction
        // that makes the schema: another process making it at the same moment is waited for, and
        // a half-made schema is never seen.
        {
            Savepoint tx(h);  // the outermost: a write transaction begun at once
            int64_t appId = 0, version = 0, objects = 0;
            {
                Stmt st(h, "PRAGMA application_id");
                appId = single(Query(st));
            }
            {
                Stmt st(h, "PRAGMA user_version");
                version = single(Query(st));
            }
            {
                Stmt st(h, "SELECT COUNT(*) FROM sqlite_schema");
                objects = single(Query(st));
            }
            // A new file has application id 0 and no objects and passes. An id of 0 with tables
            // present, or any other foreign id, marks the file as not ours, and setting `damage`
            // makes open() move it aside.
            if (appId != kApplicationId && (appId != 0 || objects != 0)) {
                damage = "it is not a backend database";
                return StoreStatus::failure(where + ": " + damage);
            }
            if (version > kSchemaVersion)
                return StoreStatus::failure(where + ": it was written by a newer version of the game");
            // The check reads through the database, so its cost grows with the file and it is
            // optional. The argument 1 stops it at the first problem; a sound file answers with
            // the single row "ok".
            if (options_.checkPagesOnOpen) {
                Stmt st(h, "PRAGMA quick_check(1)");
                Query qu(st);
                std::string verdict = qu.next() ? qu.text(0) : "no answer to the check";
                if (verdict != "ok") {
                    damage = verdict;
                    return StoreStatus::failure(where + ": " + damage);
                }
            }
            exec(h, kSchema);
            exec(h, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
            exec(h, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
            tx.release();
        }
        // SQLite cannot switch to write-ahead logging inside a transaction, so this follows the
        // commit above.
        exec(h, "PRAGMA journal_mode=WAL");
        // With write-ahead logging, FULL syncs the log at every commit. NORMAL is faster and keeps
        // the database consistent, but a power loss may take back the latest commits.
        exec(h, options_.durableCommits ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        exec(h, "PRAGMA foreign_keys=OFF");
        // Preparing needs the tables to exist, so this comes after the schema.
        db->statements = std::make_unique<Db::Statements>(h);
    } catch (const SqlError& e) {
        if (e.damaged()) damage = e.message;
        // Extended codes are cut to the primary one: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is 5, which
        // is SQLITE_BUSY.
        busy = (e.code & 0xff) == SQLITE_BUSY || (e.code & 0xff) == SQLITE_LOCKED;
        return StoreStatus::failure(where + ": cannot open it: " + e.message);
    }
    db_ = std::move(db);
    return {};
}

StoreStatus LeaderboardStore::moveAside(std::string_view reason) {
    // This store's own shared lock has to go first, or the exclusive lock below would be refused
    // because of it.
    close();
    const std::string damaged = "backend database " + path_ + " is damaged (" + std::string(reason) + ")";
    // Held until every name has moved: no store opens the database meanwhile.
    std::string lockError;
    // Does not wait: another store may keep its shared lock for as long as it runs, so the request
    // fails and the files stay.
    int lock = takeOpenLock(path_, LOCK_EX | LOCK_NB, lockError);
    if (lock < 0) {
        std::string m = damaged + " but cannot be moved aside: " + lockError + "; it is left as it is";
        log(LogLevel::Error, m);
        return StoreStatus::failure(m);
    }
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    // All names are checked before the first rename, so an unsuitable one stops the move while
    // nothing has been moved yet.
    for (const char* c : kCompanions) {
        IoStatus usable = checkRegularOrMissing(path_ + c);
        if (!usable) {
            std::string m = damaged + " but cannot be moved aside: " + usable.error;
            log(LogLevel::Error, m);
            return StoreStatus::failure(m);
        }
    }
    const std::string base = path_ + ".damaged-" + timestamp();
    std::string target = base;
    std::error_code ec;
    // Looks for a name that is free with every suffix, so the moved set stays together: base, then
    // base-2, base-3 and so on. symlink_status does not follow links, so a dangling link also
    // counts as taken.
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const char* c : kCompanions)
            taken = taken || fs::exists(fs::symlink_status(target + c, ec));
        if (!taken) break;
        target = base + "-" + std::to_string(n);
    }
    for (const char* c : kCompanions) {
        std::string from = path_ + c;
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, target + c, ec);
        if (ec) {
            std::string m = damaged + " and cannot be moved aside: " + ec.message();
            log(LogLevel::Error, m);
            return StoreStatus::failure(m);
        }
    }
    log(LogLevel::Warning, "backend database " + path_ + " was damaged (" + std::string(reason) +
                               "); moved it to " + target + " and started a new one");
    return {};
}

// Runs one request against the open database. Errors come back as a failure naming the request; a
// damaged file is moved aside once the outermost request has unwound, and the next request starts a new one.
template <class F>
auto LeaderboardStore::guarded(std::string_view what, F&& f) -> decltype(f()) {
    // Returns at once when the database is already open, as it is for a request made inside
    // inTransaction(). A failed open is handed back without running the request.
    StoreStatus opened = open();
    if (!opened.ok) return opened;
    ++db_->depth;
    decltype(f()) result;
    try {
        result = f();
    } catch (const SqlError& e) {
        // Later errors are often consequences of the first one, so the first message is kept.
        if (e.damaged() && db_->damage.empty()) db_->damage = e.message;
        result = StoreStatus::failure("backend database " + path_ + ": " + std::string(what) +
                                      " failed: " + e.message);
    }
    --db_->depth;
    // Moving aside destroys db_, which outer requests and their Savepoints still use, so it waits
    // until depth is back to 0. By then f() has returned and its own Savepoint is gone.
    if (db_->depth == 0 && !db_->damage.empty()) {
        // A copy is needed because moveAside() closes the database and destroys the original
        // string before it has finished with the reason.
        std::string reason = db_->damage;
        // An outer request can end well although an inner one met damage. It is still reported as
        // failed, since its data goes away with the moved file.
        StoreStatus failure = StoreStatus::failure(result.ok ? "backend database " + path_ + ": " +
                                                                   std::string(what) + " failed: " + reason
                                                             : result.message);
        StoreStatus moved = moveAside(reason);
        if (!moved.ok) failure.message += "; " + moved.message;
        return failure;
    }
    return result;
}

StoreStatus LeaderboardStore::record(std::string_view board, std::string_view uuid, std::string_view nickname,
                                     int32_t score, std::string_view data) {
    return guarded("recording a score", [&]() -> StoreStatus {
        Db& d = *db_;
        // Covers the creation of the board and the player too: a return without release() takes
        // back everything, including the sequence number.
        Savepoint sp(d.handle);
        int64_t b = d.boardId(board);
        if (b == 0) b = d.makeBoard(board);
        int64_t player = d.upsertPlayer(uuid, nickname);
        bool had = false;
        int32_t oldScore = 0;
        int64_t oldOrd = 0;
        {
            Query qu(d.q().selEntry, b, player);
            if (qu.next()) {
                had = true;
                oldScore = static_cast<int32_t>(qu.integer(0));
                oldOrd = qu.integer(1);
            }
        }
        // An equal score keeps its old key, so the entry stays ahead of those who reached the
        // score later. Only its data changes, and no sequence number is used up. A different
        // score, lower ones included, replaces the old one.
        if (had && oldScore == score) {
            Query(d.q().updData, data, b, player).run();
            sp.release();
            return {};
        }
        // The update returns the value before the increment, so a board's first record gets 0.
        // Reading a single row is enough, as SQLite makes all changes of a RETURNING statement
        // before giving out the first row.
        int64_t seq = single(Query(d.q().takeSeq, b));
        // Beyond this bound keys of neighbouring scores would meet: score 5 with seq 2^31 has the
        // same key as score 4 with seq 0.
        if (seq >= kSeqSpan)
            return StoreStatus::failure("board " + std::string(board) + " has taken all its records");
        int64_t ord = orderKey(score, seq);
        // The entries table is changed before the run sizes, because addEntryToBlocks() may search
        // it for a median that counts the new key.
        if (had) {
            Query(d.q().updEntry, score, data, ord, b, player).run();
            d.removeEntryFromBlocks(b, oldOrd);
        } else {
            Query(d.q().insEntry, b, player, score, data, ord).run();
        }
        d.addEntryToBlocks(b, ord, options_.blockCapacity);
        sp.release();
        return {};
    });
}

StoreResult<LeaderboardEntry> LeaderboardStore::entryOf(std::string_view board, std::string_view uuid,
                                                        bool withRanking) {
    return guarded("reading an entry", [&]() -> StoreResult<LeaderboardEntry> {
        Db& d = *db_;
        LeaderboardEntry e;
        int64_t b = d.boardId(board);
        int64_t player = b ? d.playerId(uuid) : 0;
        // A missing board, player or entry is not an error: the result is a successful one whose
        // entry has not been filled in.
        if (player == 0) return e;
        int64_t ord = 0;
        {
            Query qu(d.q().selEntry, b, player);
            if (!qu.next()) return e;
            e.score = static_cast<int32_t>(qu.integer(0));
            ord = qu.integer(1);
            e.data = qu.text(2);
        }
        {
            Query qu(d.q().selPlayer, uuid);
            if (qu.next()) e.nickname = qu.text(1);
        }
        e.uuid = std::string(uuid);
        e.orderKey = ord;
        // Optional because the ranking takes three more queries.
        if (withRanking) e.ranking = d.rankAt(b, ord);
        return e;
    });
}

// Lists the whole board in rank order, so its cost grows with the number of entries. The statement
// is prepared for each call instead of being kept in Statements.
StoreResult<std::vector<int64_t>> LeaderboardStore::orderKeys(std::string_view board) {
    return guarded("reading the order keys", [&]() -> StoreResult<std::vector<int64_t>> {
        Db& d = *db_;
        std::vector<int64_t> out;
        int64_t b = d.boardId(board);
        if (b == 0) return out;
        Stmt st(d.handle, "SELECT ord FROM entries WHERE board=? ORDER BY ord");
        Query qu(st, b);
        while (qu.next())
            out.push_back(qu.integer(0));
        return out;
    });
}

// Gives -1, as a success, when the board, the player or the entry does not exist.
StoreResult<int64_t> LeaderboardStore::rankOf(std::string_view board, std::string_view uuid) {
    return guarded("finding a rank", [&]() -> StoreResult<int64_t> {
        Db& d = *db_;
        int64_t b = d.boardId(board);
        int64_t player = b ? d.playerId(uuid) : 0;
        if (player == 0) return int64_t{-1};
        Query qu(d.q().selEntry, b, player);
        if (!qu.next()) return int64_t{-1};
        // The entry's Query is still active here, which works because rankAt() uses other
        // statements. Running selEntry again would disturb it.
        return d.rankAt(b, qu.integer(1));
    });
}

// Gets the rank from the entries alone, without the run sizes. It equals rankOf() as long as those
// sizes are right, but its cost grows with the rank.
StoreResult<int64_t> LeaderboardStore::rankByCounting(std::string_view board, std::string_view uuid) {
    return guarded("counting a rank", [&]() -> StoreResult<int64_t> {
        Db& d = *db_;
        int64_t b = d.boardId(board);
        int64_t player = b ? d.playerId(uuid) : 0;
        if (player == 0) return int64_t{-1};
        Query qu(d.q().selEntry, b, player);
        if (!qu.next()) return int64_t{-1};
        return single(Query(d.q().countBefore, b, qu.integer(1))) + 1;
    });
}

// Places count from 1 and both ends are included. With runs of 3, 4 and 2 entries and places 6 to
// 8, skip starts at 5, drops to 2 after the first run, and the read begins at the second run with
// offset 2 and limit 3.
StoreResult<std::vector<LeaderboardEntry>> LeaderboardStore::range(std::string_view board, int64_t first,
                                                                   int64_t last) {
    return guarded("reading places", [&]() -> StoreResult<std::vector<LeaderboardEntry>> {
        Db& d = *db_;
        std::vector<LeaderboardEntry> out;
        int64_t b = d.boardId(board);
        if (b == 0 || first < 1 || last < first) return out;
        int64_t skip = first - 1;
        int64_t from = 0;
        bool found = false;
        {
            Query qu(d.q().blocksInOrder, b);
            while (qu.next()) {
                int64_t count = qu.integer(1);
                if (skip < count) {
                    from = qu.integer(0);
                    found = true;
                    break;
                }
                skip -= count;
            }
        }
        // The board has fewer than `first` entries, so the list is empty.
        if (!found) return out;
        // Only the start is tied to a run; the read goes on across later runs and ends early when
        // the board does.
        Query qu(d.q().rangeFrom, b, from, last - first + 1, skip);
        for (int64_t place = first; qu.next(); ++place)
            out.push_back({place, qu.text(0), qu.text(1), static_cast<int32_t>(qu.integer(2)), qu.text(3)});
        return out;
    });
}

// Adds up the run sizes and does not visit the entries.
StoreResult<int64_t> LeaderboardStore::entryCount(std::string_view board) {
    return guarded("counting entries", [&]() -> StoreResult<int64_t> {
        Db& d = *db_;
        int64_t b = d.boardId(board);
        if (b == 0) return int64_t{0};
        return single(Query(d.q().sumAll, b));
    });
}

// Requests made by `work` become nested savepoints. One that fails undoes only its own changes,
// and the rest stands if `work` still returns ok.
StoreStatus LeaderboardStore::inTransaction(const std::function<StoreStatus()>& work) {
    return guarded("a transaction", [&]() -> StoreStatus {
        Savepoint sp(db_->handle);
        StoreStatus s = work();
        // A failed status leaves the Savepoint unreleased, so its destructor rolls back everything
        // `work` did; an exception has the same effect.
        if (s.ok) sp.release();
        return s;
    });
}

}  // namespace hv
