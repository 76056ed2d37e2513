// Where a volume sits in the world: the position, rotation and lossy scale of its owner's transform.
#pragma once

#include "platform/core/Math.h"

namespace hv {

struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::one();
};

}  // namespace hv
