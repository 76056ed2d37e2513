// A volume's shape placed in world space: the local description with the owner's pose and lossy
// scale applied. Queries and contact tests work on this form only.
#pragma once

#include "platform/physics/Aabb.h"
#include "platform/physics/Pose.h"
#include "platform/physics/VolumeDesc.h"

namespace hv {

struct WorldShape {
    VolumeKind kind = VolumeKind::Sphere;
    Vec3 center;
    float radius = 0;  // sphere and capsule
    // Capsule: the core segment runs from center - axis * halfSegment to center + axis * halfSegment.
    Vec3 axis = Vec3::up();
    float halfSegment = 0;
    // Box: unit world axes and half extents along them.
    Vec3 axes[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
    Vec3 half;

    Vec3 segmentStart() const { return center - axis * halfSegment; }
    Vec3 segmentEnd() const { return center + axis * halfSegment; }
    // Box space: coordinates of `p` along the box axes, relative to the centre.
    Vec3 toBoxSpace(Vec3 p) const {
        Vec3 d = p - center;
        return {dot(d, axes[0]), dot(d, axes[1]), dot(d, axes[2])};
    }
    Vec3 fromBoxSpace(Vec3 l) const { return center + axes[0] * l.x + axes[1] * l.y + axes[2] * l.z; }
};

// Scale is applied the way scene tools usually do it: the centre offset is scaled per axis; a
// sphere's radius by the largest axis; a capsule's height by its own axis and its radius by the
// larger of the other two; a box's size per axis. Negative scale mirrors only the offset.
WorldShape makeWorldShape(const VolumeDesc& desc, const Pose& pose);

Aabb boundsOf(const WorldShape& shape);

}  // namespace hv
