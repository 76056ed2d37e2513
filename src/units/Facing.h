// Turning a unit to face a direction about the vertical axis only: the height part of the
// direction (a hit from an arrow in flight, a sword held at chest height, a taller attacker) is left
// out, so a unit that is hit never tips over and its health bar stays above it.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace game {

// No turn when the direction is straight up or down (or zero).
inline void faceAlong(hv::GameObject& unit, hv::Vec3 direction) {
    direction.y = 0;
    if (direction.sqrLength() <= 1e-8f) return;
    unit.setRotation(hv::Quat::lookRotation(direction));
}

}  // namespace game
