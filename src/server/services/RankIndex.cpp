#include "server/services/RankIndex.h"

namespace hv::server {

int64_t RankIndex::rankOf(const std::string& board, int64_t orderKey, const Loader& load,
                          std::mutex& writer) {
    std::shared_ptr<Board> b;
    {
        std::lock_guard lock(mutex_);
        auto it = boards_.find(board);
        if (it != boards_.end()) b = it->second;
    }
    if (!b) {
        std::lock_guard w(writer);
        {
            std::lock_guard lock(mutex_);
            auto it = boards_.find(board);
            if (it != boards_.end()) b = it->second;
        }
        if (!b) {
            std::vector<int64_t> keys;
            if (!load(board, keys)) return 0;
            auto fresh = std::make_shared<Board>();
            for (int64_t k : keys)
                fresh->keys.insert(k);
            std::lock_guard lock(mutex_);
            b = boards_.emplace(board, std::move(fresh)).first->second;
        }
    }
    std::shared_lock lock(b->mutex);
    return static_cast<int64_t>(b->keys.order_of_key(orderKey)) + 1;
}

void RankIndex::moved(const std::string& board, std::optional<int64_t> oldKey, int64_t newKey) {
    std::shared_ptr<Board> b;
    {
        std::lock_guard lock(mutex_);
        auto it = boards_.find(board);
        if (it == boards_.end()) return;
        b = it->second;
    }
    std::unique_lock lock(b->mutex);
    if (oldKey == newKey) return;
    if (oldKey) b->keys.erase(*oldKey);
    b->keys.insert(newKey);
}

void RankIndex::forget(const std::string& board) {
    std::lock_guard lock(mutex_);
    boards_.erase(board);
}

}  // namespace hv::server
