// The explosion of single-player effects: once, when it first becomes active, it hurts and throws the
// living things on "Enemy" within its radius. It does not remove itself.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"

namespace game {

class BombEffectForSingle : public hv::Behaviour {
public:
    float expRadius = 3;
    float horizontalExp = 1000;
    float VerticalExp = 1000;
    float expDamage = 90;
    float DestroyTime2 = 2;

    void ExpBombDamage(hv::Vec3 pos);

    void start() override;

    static void reflect(hv::ClassBuilder<BombEffectForSingle>& c);
};

}  // namespace game
