// A small open-addressing map from stream ids to indexes, so that id lookups stay constant-time
// whatever ids a stream uses (they are chosen by the writer and may be any 32-bit value). The
// first few ids need no allocation: most streams define only a handful of objects.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace hv::nrbf {

class IdMap {
public:
    IdMap() = default;
    IdMap(const IdMap&) = delete;
    IdMap& operator=(const IdMap&) = delete;

    // False (and nothing changed) when the id is already there.
    bool insert(int32_t id, uint32_t value) {
        if ((count_ + 1) * 2 > capacity_) grow();
        Entry& e = table_[slotOf(id)];
        if (e.used) return false;
        e = {id, value, true};
        ++count_;
        return true;
    }
    std::optional<uint32_t> find(int32_t id) const {
        const Entry& e = table_[slotOf(id)];
        if (!e.used) return std::nullopt;
        return e.value;
    }
    size_t size() const { return count_; }

private:
    struct Entry {
        int32_t id = 0;
        uint32_t value = 0;
        bool used = false;
    };
    static constexpr size_t kInline = 16;

    // The entry holding `id`, or the empty one where it would go.
    size_t slotOf(int32_t id) const {
        const size_t mask = capacity_ - 1;
        size_t i = (static_cast<uint32_t>(id) * 0x9E3779B1u) & mask;
        while (table_[i].used && table_[i].id != id)
            i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<Entry> old(table_, table_ + capacity_);
        heap_.assign(capacity_ * 2, Entry{});
        table_ = heap_.data();
        capacity_ *= 2;
        for (const Entry& e : old)
            if (e.used) table_[slotOf(e.id)] = e;
    }

    Entry inline_[kInline];
    std::vector<Entry> heap_;
    Entry* table_ = inline_;
    size_t capacity_ = kInline;
    size_t count_ = 0;
};

}  // namespace hv::nrbf
