// A flat hash map from a pair of volume serials to a slot of the physics world's candidate pool:
// open addressing with linear probing and backward-shift removal, so that finding, adding and
// dropping a pair allocate nothing once the table has grown to the scene's size.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

class PairTable {
public:
    static constexpr uint32_t kMissing = 0xffffffffu;

    // The value kept for the pair, or kMissing.
    uint32_t find(uint64_t a, uint64_t b) const {
        if (entries_.empty()) return kMissing;
        for (size_t i = home(a, b);; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            if (e.value == kMissing) return kMissing;
            if (e.a == a && e.b == b) return e.value;
        }
    }

    // Adds the pair, which must not be present yet.
    void insert(uint64_t a, uint64_t b, uint32_t value) {
        if ((size_ + 1) * 2 > entries_.size()) grow();
        size_t i = home(a, b);
        while (entries_[i].value != kMissing)
            i = (i + 1) & mask_;
        entries_[i] = {a, b, value};
        ++size_;
    }

    bool erase(uint64_t a, uint64_t b) {
        if (entries_.empty()) return false;
        size_t i = home(a, b);
        for (;; i = (i + 1) & mask_) {
            if (entries_[i].value == kMissing) return false;
            if (entries_[i].a == a && entries_[i].b == b) break;
        }
        // Pull back the entries after the hole that would no longer be found past it.
        for (size_t j = (i + 1) & mask_; entries_[j].value != kMissing; j = (j + 1) & mask_) {
            const size_t want = home(entries_[j].a, entries_[j].b);
            const bool reachable = i <= j ? (want > i && want <= j) : (want > i || want <= j);
            if (reachable) continue;
            entries_[i] = entries_[j];
            i = j;
        }
        entries_[i].value = kMissing;
        --size_;
        return true;
    }

    size_t size() const { return size_; }

private:
    struct Entry {
        uint64_t a = 0, b = 0;
        uint32_t value = kMissing;
    };

    size_t home(uint64_t a, uint64_t b) const {
        uint64_t h = a * 0x9e3779b97f4a7c15ull ^ (b + 0x632be59bd9b4e019ull) * 0xc2b2ae3d27d4eb4full;
        h ^= h >> 29;
        return static_cast<size_t>(h) & mask_;
    }

    void grow() {
        std::vector<Entry> old;
        old.swap(entries_);
        entries_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
        mask_ = entries_.size() - 1;
        size_ = 0;
        for (const Entry& e : old)
            if (e.value != kMissing) insert(e.a, e.b, e.value);
    }

    std::vector<Entry> entries_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

}  // namespace hv
