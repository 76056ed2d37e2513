// The interface of everything that can take a hit: swords, arrows, bombs and the commander's attacks
// reach their targets only through it.
#pragma once

#include "platform/core/Math.h"

namespace game {

class IDamageable {
public:
    virtual ~IDamageable() = default;
    // `hitPoint` is where the hit landed (world space); `hitNormal` points from the hit thing towards
    // the source of the hit and is not normalised.
    virtual void OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) = 0;
};

}  // namespace game
