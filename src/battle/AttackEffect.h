// The root component of an attack-effect template: the copy removes itself after its life time, on
// the device that made it (networked copies through the network, so every device loses them).
#pragma once

#include "platform/core/Behaviour.h"

namespace game {

class AttackEffect : public hv::Behaviour {
public:
    float lifeTime = 1.5f;

    void start() override;
    void RemoveEffect();

    static void reflect(hv::ClassBuilder<AttackEffect>& c);
};

}  // namespace game
