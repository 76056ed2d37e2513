// The ranks of the leaderboards in memory: per board an order-statistics tree of the entries' order
// keys, so a player's place is found in O(log n) instead of counting the places ahead in the
// database, and the entries of the players asked about (order key, score, data), so a player's own
// rank is answered without reading the database at all. A board's keys are loaded from the store the
// first time it is asked for, a player's entry the first time that player asks; both are then kept
// in step by every record the server makes (the server is the board's only writer). About 50 bytes
// per entry, and about 120 more per player remembered (at most kMaxPlayersPerBoard per board).
// Every method may be called from any thread.
#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace hv::server {

class RankIndex {
public:
    struct Entry {
        int64_t orderKey = 0;
        int32_t score = 0;
        std::string data;
    };
    // A player's own place: rank from 1, or -1 without a record; `ok` false with `error` when the store
    // could not be read.
    struct Place {
        bool ok = true;
        std::string error;
        int64_t rank = -1;
        int32_t score = 0;
        std::string data;
    };
    // Reads a board's order keys from the store; false with `error` when it cannot.
    using KeysLoader =
        std::function<bool(const std::string& board, std::vector<int64_t>& keys, std::string& error)>;
    // Reads one player's entry from the store (empty: no record); false with `error` when it cannot.
    using EntryLoader = std::function<bool(const std::string& board, const std::string& player,
                                           std::optional<Entry>& entry, std::string& error)>;

    static constexpr std::size_t kMaxPlayersPerBoard = 2'000'000;

    // The player's place. What is not in memory yet is loaded holding `writer`, the lock every record
    // and every moved() call holds, so no record falls between the load and the index.
    Place placeOf(const std::string& board, const std::string& player, const KeysLoader& loadKeys,
                  const EntryLoader& loadEntry, std::mutex& writer);
    // The player's entry is now `now`, moved from `oldKey` (none: it is new); a board not loaded yet is
    // left alone. Called holding the writer's lock.
    void moved(const std::string& board, const std::string& player, std::optional<int64_t> oldKey,
               const Entry& now);
    // Drops a board's index (read again at its next rank).
    void forget(const std::string& board);

private:
    using Tree = __gnu_pbds::tree<int64_t, __gnu_pbds::null_type, std::less<int64_t>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    struct Board {
        std::shared_mutex mutex;
        Tree keys;
        // Players asked about: their entry, or empty when they have none on this board.
        std::unordered_map<std::string, std::optional<Entry>> players;
    };
    std::shared_ptr<Board> find(const std::string& board);
    // Answers from `b` when the player is remembered; needs b's lock.
    static bool answerFrom(const Board& b, const std::string& player, Place& out);

    std::shared_mutex mutex_;  // guards boards_ (the map, not the boards)
    std::map<std::string, std::shared_ptr<Board>, std::less<>> boards_;
};

}  // namespace hv::server
