/*
 * Keeps the base bomb's sequence and tuned values, and changes only the settings blast() returns.
 */
#include "units/BombEffectUsedForEnemy.h"

namespace game {

Explosion BombEffectUsedForEnemy::blast() const {
    Explosion e = BombEffect::blast();
    e.pushAlongNormal = false;
    e.hurtLog = "필살기 맞았다. 우리편공격성공";
    return e;
}

void BombEffectUsedForEnemy::reflect(hv::ClassBuilder<BombEffectUsedForEnemy>&) {}

}  // namespace game
