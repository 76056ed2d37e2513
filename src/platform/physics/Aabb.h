// Axis-aligned bounding box in world space, the currency of the broadphase.
#pragma once

#include <algorithm>

#include "platform/core/Math.h"

namespace hv {

struct Aabb {
    Vec3 min, max;

    static Aabb around(Vec3 centre, Vec3 halfExtents) { return {centre - halfExtents, centre + halfExtents}; }
    // Bitwise & on purpose: one well-predicted branch instead of six in broadphase loops.
    bool overlaps(const Aabb& o) const {
        return (min.x <= o.max.x) & (max.x >= o.min.x) & (min.y <= o.max.y) & (max.y >= o.min.y) &
               (min.z <= o.max.z) & (max.z >= o.min.z);
    }
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
    void merge(const Aabb& o) {
        min = {std::min(min.x, o.min.x), std::min(min.y, o.min.y), std::min(min.z, o.min.z)};
        max = {std::max(max.x, o.max.x), std::max(max.y, o.max.y), std::max(max.z, o.max.z)};
    }
};

}  // namespace hv
