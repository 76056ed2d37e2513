// Broadphase of the physics world: a loose uniform grid hashed into buckets. Each proxy (a volume
// slot) is listed once, in the cell holding its centre, on the coarsest-needed of a few levels
// (cells of 1, 4, 16 and 64 times the base size) so that it reaches at most half a cell beyond
// it; queries widen by what a level's proxies reach. A query therefore costs what lies near it,
// and a move within a cell touches no bucket. Boxes too large for every level are kept on a side
// list that every query scans.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/physics/Aabb.h"

namespace hv {

class SpatialHash {
public:
    explicit SpatialHash(float cellSize = 4.0f);

    // `filter` is a bit set matched against a query's mask (the physics world puts the layer bit).
    void insert(uint32_t proxy, const Aabb& box, uint32_t filter = ~0u);
    void setFilter(uint32_t proxy, uint32_t filter) { hot_[proxy].filter = filter; }
    // A move within the same cell touches no bucket; a move to another cell reuses bucket
    // capacity, so a steady scene does not allocate.
    void update(uint32_t proxy, const Aabb& box);
    void remove(uint32_t proxy);
    bool contains(uint32_t proxy) const { return proxy < cold_.size() && cold_[proxy].present; }
    const Aabb& boxOf(uint32_t proxy) const { return hot_[proxy].box; }
    size_t size() const { return count_; }
    float cellSize() const { return levels_[0].cell; }

    // Shrinks the tracked bounds and reaches back to what is stored; they only grow as proxies move.
    void refreshBounds();

    // Calls visit(proxy) once for each proxy whose filter meets `mask` and whose box overlaps
    // `box`. Not re-entrant.
    template <class F>
    void query(const Aabb& box, uint32_t mask, F&& visit) const;

    // Calls visit(proxy) once for each proxy whose filter meets `mask` and whose box may meet the
    // ray within maxDistance (which may be infinite); the visitor does the exact test.
    template <class F>
    void raycast(Vec3 origin, Vec3 unitDir, float maxDistance, uint32_t mask, F&& visit) const;

private:
    static constexpr int kLevels = 4;
    static constexpr int kOversized = kLevels;
    static constexpr int kCellLimit = 1 << 20;  // cell coordinates are clamped to +-this
    static constexpr int kMaxRayChunks = 4096;

    static constexpr uint32_t kNil = 0xffffffffu;

    // Buckets are intrusive lists threaded through the proxies, so relisting never allocates.
    // What a bucket walk reads is kept apart from the rest, packed.
    struct Hot {
        Aabb box;
        uint32_t next = kNil;
        uint32_t filter = ~0u;
        mutable uint32_t stamp = 0;  // last query that saw it
    };
    struct Cold {
        uint32_t prev = kNil;
        int level = 0;
        int cell[3] = {0, 0, 0};
        bool present = false;
    };
    struct Level {
        float cell = 4;
        float inv = 0.25f;
        std::vector<uint32_t> buckets;  // first proxy of each bucket
        uint32_t mask = 0;
        size_t count = 0;
        Aabb centres;  // bounds of the centres listed here
        Vec3 reach;    // largest half extent per axis of the boxes listed here
    };

    static Vec3 centreOf(const Aabb& b) { return (b.min + b.max) * 0.5f; }
    static Vec3 halfOf(const Aabb& b) { return (b.max - b.min) * 0.5f; }
    int levelFor(const Aabb& box) const;
    int cellOf(const Level& l, float v) const {
        float c = std::floor(v * l.inv);
        if (std::isnan(c)) c = 0;
        c = std::clamp(c, -static_cast<float>(kCellLimit), static_cast<float>(kCellLimit));
        return static_cast<int>(c);
    }
    static uint32_t hash(int x, int y, int z) {
        uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                     static_cast<uint32_t>(z) * 83492791u;
        return h ^ (h >> 15);
    }
    uint32_t& bucketOf(const Cold& p) {
        Level& l = levels_[p.level];
        return l.buckets[hash(p.cell[0], p.cell[1], p.cell[2]) & l.mask];
    }
    void pushFront(uint32_t proxy);
    void link(uint32_t proxy);
    void unlink(uint32_t proxy);
    void grow(int level);
    void noteBounds(Level& l, const Aabb& box);
    uint32_t nextStamp() const;
    // Proxies of one level whose boxes overlap `box`, skipping those already stamped.
    template <class F>
    void visitLevel(const Level& l, int level, const Aabb& box, uint32_t mask, uint32_t stamp,
                    F& visit) const;

    std::array<Level, kLevels> levels_;
    std::vector<Hot> hot_;
    std::vector<Cold> cold_;
    std::vector<uint32_t> oversized_;
    size_t count_ = 0;
    mutable uint32_t stamp_ = 0;
    mutable bool busy_ = false;
};

template <class F>
void SpatialHash::visitLevel(const Level& l, int level, const Aabb& box, uint32_t mask, uint32_t stamp,
                             F& visit) const {
    Aabb wide{box.min - l.reach, box.max + l.reach};
    if (!wide.overlaps(l.centres)) return;
    int lo[3], hi[3];
    const float wmin[3] = {std::max(wide.min.x, l.centres.min.x), std::max(wide.min.y, l.centres.min.y),
                           std::max(wide.min.z, l.centres.min.z)};
    const float wmax[3] = {std::min(wide.max.x, l.centres.max.x), std::min(wide.max.y, l.centres.max.y),
                           std::min(wide.max.z, l.centres.max.z)};
    for (int i = 0; i < 3; ++i) {
        lo[i] = cellOf(l, wmin[i]);
        hi[i] = cellOf(l, wmax[i]);
    }
    auto consider = [&](uint32_t p) {
        const Hot& h = hot_[p];
        // A bucket holds other cells too; their proxies fail the box test.
        if (!(h.filter & mask) || h.stamp == stamp || !h.box.overlaps(box)) return;
        h.stamp = stamp;
        visit(p);
    };
    int64_t cells = int64_t(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
    if (cells > static_cast<int64_t>(l.count) * 2 + 64) {
        // Wider than the population: a straight scan is cheaper than visiting empty cells.
        for (uint32_t p = 0; p < cold_.size(); ++p) {
            if (cold_[p].present && cold_[p].level == level) consider(p);
        }
        return;
    }
    for (int x = lo[0]; x <= hi[0]; ++x) {
        for (int y = lo[1]; y <= hi[1]; ++y) {
            for (int z = lo[2]; z <= hi[2]; ++z) {
                for (uint32_t p = l.buckets[hash(x, y, z) & l.mask]; p != kNil; p = hot_[p].next)
                    consider(p);
            }
        }
    }
}

template <class F>
void SpatialHash::query(const Aabb& box, uint32_t mask, F&& visit) const {
    assert(!busy_ && "spatial hash queries do not nest");
    busy_ = true;
    for (uint32_t p : oversized_) {
        if ((hot_[p].filter & mask) && hot_[p].box.overlaps(box)) visit(p);
    }
    uint32_t stamp = nextStamp();
    for (int i = 0; i < kLevels; ++i) {
        if (levels_[i].count) visitLevel(levels_[i], i, box, mask, stamp, visit);
    }
    busy_ = false;
}

template <class F>
void SpatialHash::raycast(Vec3 origin, Vec3 dir, float maxDistance, uint32_t mask, F&& visit) const {
    assert(!busy_ && "spatial hash queries do not nest");
    busy_ = true;
    for (uint32_t p : oversized_) {
        if (hot_[p].filter & mask) visit(p);
    }
    uint32_t stamp = nextStamp();
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
    for (int i = 0; i < kLevels; ++i) {
        const Level& l = levels_[i];
        if (!l.count) continue;
        // Clip the ray to where this level's boxes can be.
        const float lo[3] = {l.centres.min.x - l.reach.x, l.centres.min.y - l.reach.y,
                             l.centres.min.z - l.reach.z};
        const float hi[3] = {l.centres.max.x + l.reach.x, l.centres.max.y + l.reach.y,
                             l.centres.max.z + l.reach.z};
        float t0 = 0, t1 = maxDistance;
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
            if (std::fabs(d[a]) < 1e-12f) {
                miss = o[a] < lo[a] || o[a] > hi[a];
                continue;
            }
            float ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            miss = t0 > t1;
        }
        if (miss) continue;
        // Walk the ray in pieces one cell long; each piece's box gathers what it may cross.
        float chunk = std::max(l.cell, (t1 - t0) / kMaxRayChunks);
        for (float t = t0; t <= t1; t += chunk) {
            Vec3 a = origin + dir * t, b = origin + dir * std::min(t + chunk, t1);
            Aabb piece{{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                       {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
            visitLevel(l, i, piece, mask, stamp, visit);
            if (t + chunk <= t) break;  // no progress left in float precision
        }
    }
    busy_ = false;
}

}  // namespace hv
