// Durable leaderboards in one SQLite file (or a server's PostgreSQL database): one entry per (board,
// player), ranked by score, with rank queries that stay fast on boards of millions of entries.
//
// Ranking: higher scores first. Equal scores take distinct places in the order they were reached: the
// entry recorded earlier ranks higher. A player who records the score they already hold keeps their
// place (only the data and nickname change); any other score is a new result and queues behind the
// entries that reached that score before it. Places are numbered from 1 without gaps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/sql/SqlDatabase.h"

namespace hv {

struct StoreStatus {
    bool ok = true;
    std::string message;

    static StoreStatus failure(std::string m) { return {false, std::move(m)}; }
};

template <class T>
struct StoreResult : StoreStatus {
    T value{};

    StoreResult() = default;
    StoreResult(T v) : value(std::move(v)) {}
    StoreResult(StoreStatus s) : StoreStatus(std::move(s)) {}
};

struct LeaderboardEntry {
    int64_t ranking = 0;
    std::string uuid;
    std::string nickname;
    int32_t score = 0;
    std::string data;
    // Ascending order keys are rank order (unique on a board, kept while the entry keeps its place).
    int64_t orderKey = 0;
};

class LeaderboardStore {
public:
    using Logger = std::function<void(LogLevel, std::string_view)>;

    struct Options {
        // Entries of a board are kept in runs of consecutive places, each with its count; a run splits in
        // two when it grows past this. A rank query reads every run count before the entry plus at most
        // this many index entries, so the best value is near the square root of the board's size.
        int32_t blockCapacity = 1024;
        // Check every page of the file when it is opened (costs about a second per few hundred MB).
        bool checkPagesOnOpen = true;
        // Sync every commit to the disk before it is acknowledged (a server's records must survive a
        // crash of the machine); off, a crash of the machine may lose the last commits, never the file.
        bool durableCommits = false;
    };

    // Nothing is opened here: the file is opened (and created) by the first call that needs it, and a
    // call after a failed open tries again.
    LeaderboardStore(std::string path, Logger logger, Options options);
    LeaderboardStore(std::string path, Logger logger = {});
    // A store on a database server: `connect` opens a connection (throwing on failure) when the
    // store is first used and again after the connection was lost; `description` names it in
    // messages (without a password). A damaged database is reported, never moved.
    using Connector = std::function<std::unique_ptr<sql::SqlDatabase>()>;
    LeaderboardStore(Connector connect, std::string description, Logger logger, Options options);
    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    const std::string& path() const { return path_; }
    StoreStatus open();
    bool isOpen() const;

    // The score and data replace the player's previous entry on the board; the board is created by its
    // first record.
    StoreStatus record(std::string_view board, std::string_view uuid, std::string_view nickname,
                       int32_t score, std::string_view data);
    // -1 when the player has no entry on the board (or the board does not exist).
    StoreResult<int64_t> rankOf(std::string_view board, std::string_view uuid);
    // The player's entry, with ranking 0 when there is none. Without `withRanking` the ranking is left
    // 0 for an entry that exists too (a lookup that does not count the places ahead).
    StoreResult<LeaderboardEntry> entryOf(std::string_view board, std::string_view uuid,
                                          bool withRanking = true);
    // The order keys of every entry of the board, in rank order (for an index kept in memory).
    StoreResult<std::vector<int64_t>> orderKeys(std::string_view board);
    // Places first..last, both from 1 and inclusive; fewer when the board is shorter.
    StoreResult<std::vector<LeaderboardEntry>> range(std::string_view board, int64_t first, int64_t last);
    StoreResult<int64_t> entryCount(std::string_view board);

    // The same rank found by counting the entries ahead with the index alone: linear in the rank. Kept
    // for comparison and as a check of the run counts.
    StoreResult<int64_t> rankByCounting(std::string_view board, std::string_view uuid);

    // Runs `work` in one transaction (for filling a board quickly); the calls inside join it.
    StoreStatus inTransaction(const std::function<StoreStatus()>& work);

private:
    struct Db;

    template <class F>
    auto guarded(std::string_view what, F&& f) -> decltype(f());
    template <class F>
    auto snapshot(std::string_view what, F&& f) -> decltype(f());
    StoreStatus openOnce(std::string& damage, bool& busy);
    StoreStatus openPatiently(std::string& damage);
    StoreStatus openConnected();
    StoreStatus moveAside(std::string_view reason);
    void close();
    void log(LogLevel level, std::string_view text) const;

    std::string path_;
    Connector connector_;
    Logger logger_;
    Options options_;
    std::unique_ptr<Db> db_;
};

}  // namespace hv
