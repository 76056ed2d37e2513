// The ranks of the leaderboards in memory: per board an order-statistics tree of the entries' order
// keys, so a player's place is found in O(log n) instead of counting the places ahead in the
// database. Loaded from the store the first time a board is asked for, then kept in step by every
// record the server makes (the server is the board's only writer). About 50 bytes per entry.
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
#include <vector>

namespace hv::server {

class RankIndex {
public:
    // Reads a board's order keys from the store; false when it cannot.
    using Loader = std::function<bool(const std::string& board, std::vector<int64_t>& keys)>;

    // The place (from 1) of the entry with this key, or 0 when the board cannot be loaded. A board is
    // loaded holding `writer`, the lock every record and every moved() call holds, so no record falls
    // between the load and the index.
    int64_t rankOf(const std::string& board, int64_t orderKey, const Loader& load, std::mutex& writer);
    // An entry moved from `oldKey` (none: it is new) to `newKey`; a board not loaded yet is left alone.
    // Called holding the writer's lock.
    void moved(const std::string& board, std::optional<int64_t> oldKey, int64_t newKey);
    // Drops a board's index (read again at its next rank).
    void forget(const std::string& board);

private:
    using Tree = __gnu_pbds::tree<int64_t, __gnu_pbds::null_type, std::less<int64_t>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    struct Board {
        std::shared_mutex mutex;
        Tree keys;
    };

    std::mutex mutex_;  // guards boards_ (the map, not the boards)
    std::map<std::string, std::shared_ptr<Board>> boards_;
};

}  // namespace hv::server
