// The explosion of the special attacks: a bomb that logs each thing it hurts and gives no push
// beyond the explosion force.
#pragma once

#include "units/BombEffect.h"

namespace game {

class BombEffectUsedForEnemy : public BombEffect {
public:
    static void reflect(hv::ClassBuilder<BombEffectUsedForEnemy>& c);

protected:
    Explosion blast() const override;
};

}  // namespace game
