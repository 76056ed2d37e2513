// Shape and flags of a physics volume, in its owner's local space. The world pose and scale are
// given separately (Pose), as the scene layer pushes them each frame.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"
#include "platform/core/Value.h"

namespace hv {

enum class VolumeKind : uint8_t { Sphere, Capsule, Box };

struct VolumeDesc {
    VolumeKind kind = VolumeKind::Sphere;
    Vec3 center;              // offset from the owner's origin, in local space
    float radius = 0.5f;      // sphere and capsule
    float height = 2.0f;      // capsule, end to end including both caps
    int axis = 1;             // capsule direction: 0 X, 1 Y, 2 Z
    Vec3 size = Vec3::one();  // box, full extents
    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;  // 0..31
    ObjectId owner;
    // The scene object it sits on. Volumes of one object never touch each other, as the volumes of
    // one body do not; a null holder pairs with everything.
    ObjectId holder;

    static VolumeDesc sphere(Vec3 center, float radius) {
        VolumeDesc d;
        d.kind = VolumeKind::Sphere;
        d.center = center;
        d.radius = radius;
        return d;
    }
    static VolumeDesc capsule(Vec3 center, float radius, float height, int axis = 1) {
        VolumeDesc d;
        d.kind = VolumeKind::Capsule;
        d.center = center;
        d.radius = radius;
        d.height = height;
        d.axis = axis;
        return d;
    }
    static VolumeDesc box(Vec3 center, Vec3 size) {
        VolumeDesc d;
        d.kind = VolumeKind::Box;
        d.center = center;
        d.size = size;
        return d;
    }
    VolumeDesc& trigger(bool on = true) {
        isTrigger = on;
        return *this;
    }
    VolumeDesc& onLayer(int l) {
        layer = l;
        return *this;
    }
    VolumeDesc& ownedBy(ObjectId o) {
        owner = o;
        return *this;
    }
    VolumeDesc& heldBy(ObjectId o) {
        holder = o;
        return *this;
    }
};

}  // namespace hv
