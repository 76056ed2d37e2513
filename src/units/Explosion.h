// One explosion: every living thing of the target layers within its radius is hurt once (a unit with
// several volumes too) and thrown by an explosion force.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Math.h"

namespace hv {
class World;
}

namespace game {

struct Explosion {
    float radius = 3;
    float force = 1000;
    float upwardsModifier = 1000;
    float damage = 90;
    // A further push along the direction from the hurt thing to the bomb.
    bool pushAlongNormal = false;
    // Logged for each thing hurt, when not empty.
    std::string_view hurtLog;

    // Returns how many living things it hurt.
    int32_t explode(hv::World& world, hv::Vec3 at, uint32_t targetMask) const;
};

// The layers a bomb on `ownLayer` hurts: the other side, or `fallback` off the two sides.
uint32_t opposingMask(int32_t ownLayer, uint32_t fallback);

}  // namespace game
