// One volume crossed by a ray: where the ray enters it, the surface normal there and how far along.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Value.h"
#include "platform/physics/PhysicsHandles.h"

namespace hv {

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    VolumeId volume;
    ObjectId owner;
};

}  // namespace hv
