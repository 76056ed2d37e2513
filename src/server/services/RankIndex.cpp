/*
 * Keeps an in-memory copy of each board that is filled on demand and then adjusted as records come
 * in. A lookup first tries with shared locks alone; on a miss it takes the writer's lock, loads
 * what is absent and answers from that. The map's lock and a board's lock are never held together.
 */
#include "server/services/RankIndex.h"

namespace hv::server {

// The returned pointer keeps the board alive after the map's lock is released, even if forget()
// drops it meanwhile.
std::shared_ptr<RankIndex::Board> RankIndex::find(const std::string& board) {
    std::shared_lock lock(mutex_);
    auto it = boards_.find(board);
    return it == boards_.end() ? nullptr : it->second;
}

bool RankIndex::answerFrom(const Board& b, const std::string& player, Place& out) {
    auto it = b.players.find(player);
    if (it == b.players.end()) return false;
    out = {};
    if (const std::optional<Entry>& e = it->second) {
        // order_of_key counts the smaller keys, so lower keys rank first: with keys -900, -500 and
        // -200, an entry at -500 has one before it and gets rank 2.
        out.rank = static_cast<int64_t>(b.keys.order_of_key(e->orderKey)) + 1;
        out.score = e->score;
        out.data = e->data;
    }
    return true;
}

RankIndex::Place RankIndex::placeOf(const std::string& board, const std::string& player,
                                    const KeysLoader& loadKeys, const EntryLoader& loadEntry,
                                    std::mutex& writer) {
    Place out;
    if (std::shared_ptr<Board> b = find(board)) {
        std::shared_lock lock(b->mutex);
        if (answerFrom(*b, player, out)) return out;
    }
    std::lock_guard w(writer);
    // Looked up again, since another thread may have loaded the board while this one waited for
    // the writer.
    std::shared_ptr<Board> b = find(board);
    if (!b) {
        std::vector<int64_t> keys;
        if (!loadKeys(board, keys, out.error)) {
            out.ok = false;
            return out;
        }
        auto fresh = std::make_shared<Board>();
        for (int64_t k : keys)
            fresh->keys.insert(k);
        std::unique_lock lock(mutex_);
        b = boards_.emplace(board, std::move(fresh)).first->second;
    }
    {
        std::shared_lock lock(b->mutex);
        if (answerFrom(*b, player, out)) return out;
    }
    std::optional<Entry> entry;
    if (!loadEntry(board, player, entry, out.error)) {
        out.ok = false;
        return out;
    }
    std::unique_lock lock(b->mutex);
    // Once the map is full the rank comes straight from the loaded entry, and the next call reads
    // the store again.
    if (b->players.size() < kMaxPlayersPerBoard) {
        b->players.emplace(player, entry);
        answerFrom(*b, player, out);
    } else if (entry) {
        out.rank = static_cast<int64_t>(b->keys.order_of_key(entry->orderKey)) + 1;
        out.score = entry->score;
        out.data = entry->data;
    }
    return out;
}

void RankIndex::moved(const std::string& board, const std::string& player, std::optional<int64_t> oldKey,
                      const Entry& now) {
    std::shared_ptr<Board> b = find(board);
    if (!b) return;
    std::unique_lock lock(b->mutex);
    // An empty oldKey never equals a key, so a new player's key is inserted with nothing to erase.
    if (oldKey != now.orderKey) {
        if (oldKey) b->keys.erase(*oldKey);
        b->keys.insert(now.orderKey);
    }
    auto it = b->players.find(player);
    if (it != b->players.end())
        it->second = now;
    else if (b->players.size() < kMaxPlayersPerBoard)
        b->players.emplace(player, now);
}

void RankIndex::forget(const std::string& board) {
    std::unique_lock lock(mutex_);
    boards_.erase(board);
}

}  // namespace hv::server
