/*
 * Files each proxy in one list: a hash bucket of the level its size calls for, or the oversized
 * list. The box goes into hot_ before link runs, since link reads it there to choose level and
 * cell. Unlinking finds the list through the level and cell kept in cold_, so it must come before
 * link overwrites them. Level bounds may be looser than the contents, never tighter, and
 * refreshBounds tightens them.
 */
#include "platform/physics/SpatialHash.h"

namespace hv {

SpatialHash::SpatialHash(float cellSize) {
    // Zero, negative and NaN sizes fall back to 4.
    float cell = cellSize > 0 ? cellSize : 4.0f;
    for (Level& l : levels_) {
        l.cell = cell;
        l.inv = 1.0f / cell;
        l.buckets.assign(64, kNil);
        l.mask = 63;
        cell *= 4;
    }
}

int SpatialHash::levelFor(const Aabb& box) const {
    Vec3 h = halfOf(box);
    float extent = std::max({h.x, h.y, h.z});
    for (int i = 0; i < kLevels; ++i) {
        // With a base cell of 4, a half extent of 2 fits level 0, 2.5 goes to level 1, and
        // anything above 128 is oversized.
        if (extent <= levels_[i].cell * 0.5f) return i;
    }
    return kOversized;
}

void SpatialHash::insert(uint32_t proxy, const Aabb& box, uint32_t filter) {
    if (proxy >= cold_.size()) {
        cold_.resize(proxy + 1);
        hot_.resize(proxy + 1);
    }
    assert(!cold_[proxy].present && "proxy inserted twice");
    // Set before link, because a grow inside link relists only present proxies.
    cold_[proxy].present = true;
    hot_[proxy].box = box;
    hot_[proxy].filter = filter;
    ++count_;
    link(proxy);
}

void SpatialHash::update(uint32_t proxy, const Aabb& box) {
    Cold& p = cold_[proxy];
    assert(p.present);
    int level = levelFor(box);
    // Oversized proxies have no cell, and their level would index past levels_.
    if (level == p.level && level != kOversized) {
        Level& l = levels_[level];
        Vec3 c = centreOf(box);
        if (cellOf(l, c.x) == p.cell[0] && cellOf(l, c.y) == p.cell[1] && cellOf(l, c.z) == p.cell[2]) {
            hot_[proxy].box = box;
            // The centre or size may have changed within the cell, and a query skips whatever lies
            // outside these bounds.
            noteBounds(l, box);
            return;
        }
    }
    unlink(proxy);
    hot_[proxy].box = box;
    link(proxy);
}

void SpatialHash::remove(uint32_t proxy) {
    if (!contains(proxy)) return;
    unlink(proxy);
    cold_[proxy].present = false;
    --count_;
}

void SpatialHash::noteBounds(Level& l, const Aabb& box) {
    Vec3 c = centreOf(box), h = halfOf(box);
    // link counts the proxy first, so 1 means it is alone and bounds left by removed proxies can
    // be dropped.
    if (l.count == 1) {
        l.centres = {c, c};
        l.reach = h;
    } else {
        l.centres.merge({c, c});
        l.reach = {std::max(l.reach.x, h.x), std::max(l.reach.y, h.y), std::max(l.reach.z, h.z)};
    }
}

void SpatialHash::link(uint32_t proxy) {
    Cold& p = cold_[proxy];
    const Aabb& box = hot_[proxy].box;
    p.level = levelFor(box);
    if (p.level == kOversized) {
        oversized_.push_back(proxy);
        return;
    }
    Level& l = levels_[p.level];
    Vec3 c = centreOf(box);
    p.cell[0] = cellOf(l, c.x);
    p.cell[1] = cellOf(l, c.y);
    p.cell[2] = cellOf(l, c.z);
    ++l.count;
    noteBounds(l, box);
    // Keeps at least two buckets per proxy: the 33rd proxy in 64 buckets triggers growth to 256.
    if (l.count * 2 > l.buckets.size()) {
        grow(p.level);  // relists every proxy of the level, this one included
        return;
    }
    pushFront(proxy);
}

void SpatialHash::pushFront(uint32_t proxy) {
    uint32_t& head = bucketOf(cold_[proxy]);
    cold_[proxy].prev = kNil;
    hot_[proxy].next = head;
    if (head != kNil) cold_[head].prev = proxy;
    head = proxy;
}

void SpatialHash::unlink(uint32_t proxy) {
    Cold& p = cold_[proxy];
    if (p.level == kOversized) {
        oversized_.erase(std::find(oversized_.begin(), oversized_.end(), proxy));
        return;
    }
    uint32_t next = hot_[proxy].next;
    if (p.prev != kNil) {
        hot_[p.prev].next = next;
    } else {
        assert(bucketOf(p) == proxy);
        bucketOf(p) = next;
    }
    if (next != kNil) cold_[next].prev = p.prev;
    hot_[proxy].next = p.prev = kNil;
    --levels_[p.level].count;
}

void SpatialHash::grow(int level) {
    Level& l = levels_[level];
    // Old links need no clearing, as pushFront rewrites both for each relisted proxy. The size
    // stays a power of two, which the mask depends on.
    l.buckets.assign(l.buckets.size() * 4, kNil);
    l.mask = static_cast<uint32_t>(l.buckets.size() - 1);
    for (uint32_t i = 0; i < cold_.size(); ++i) {
        if (cold_[i].present && cold_[i].level == level) pushFront(i);
    }
}

void SpatialHash::refreshBounds() {
    std::array<bool, kLevels> seen{};
    for (uint32_t i = 0; i < cold_.size(); ++i) {
        const Cold& p = cold_[i];
        if (!p.present || p.level == kOversized) continue;
        Level& l = levels_[p.level];
        Vec3 c = centreOf(hot_[i].box), h = halfOf(hot_[i].box);
        if (!seen[p.level]) {
            l.centres = {c, c};
            l.reach = h;
            seen[p.level] = true;
        } else {
            l.centres.merge({c, c});
            l.reach = {std::max(l.reach.x, h.x), std::max(l.reach.y, h.y), std::max(l.reach.z, h.z)};
        }
    }
}

uint32_t SpatialHash::nextStamp() const {
    // After wraparound an old stamp could match a new query and hide its proxy, so all are reset.
    // Zero stays reserved for proxies not yet seen.
    if (++stamp_ == 0) {
        for (const Hot& h : hot_)
            h.stamp = 0;
        stamp_ = 1;
    }
    return stamp_;
}

}  // namespace hv
