// An explosion that goes off once, where its object stands, when the component first becomes active:
// it hurts the other side's living things within its radius, throws them, and then removes its
// object after `DestroyTime2` seconds (online, the owning device removes it from every device).
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"
#include "units/Explosion.h"

namespace game {

class BombEffect : public hv::Behaviour {
public:
    float expRadius = 3;
    float horizontalExp = 1000;
    float VerticalExp = 1000;
    float expDamage = 90;
    float DestroyTime2 = 2;
    // The layers it hurts; set from its own layer when it goes off.
    int32_t target_Object_Layer = 0;

    void ExpBombDamage(hv::Vec3 pos);
    void RemoveBomb();

    void awake() override;
    void start() override;

    static void reflect(hv::ClassBuilder<BombEffect>& c);

protected:
    virtual Explosion blast() const;
};

}  // namespace game
