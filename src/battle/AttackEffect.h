// The root component of an attack-effect template: the copy removes itself after its life time, on
// the device that made it (networked copies through the network, so every device loses them).
//
// Online every device of the room spawns its own copy of each attack's effect; of those copies only
// the one spawned by the attacking hero's own device hurts (`hurts`), so an attack hits once however
// many devices show it. The hit volumes inside a copy strike for its `hero`.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace game {

class AttackEffect : public hv::Behaviour {
public:
    float lifeTime = 1.5f;
    bool hurts = true;
    hv::Ref<hv::GameObject> hero;

    // Where a networked spawn's data holds the two values above (after the side).
    static constexpr size_t kHurtsSlot = 1;
    static constexpr size_t kHeroViewSlot = 2;

    // Gives the copy's sword volumes that have no wielder of their own this hero.
    void arm(hv::GameObject& attacker);
    // False inside a copy that only shows an attack that another copy deals.
    static bool hurtsFrom(const hv::GameObject& part);

    void awake() override;
    void start() override;
    void RemoveEffect();

    static void reflect(hv::ClassBuilder<AttackEffect>& c);

private:
    bool armed_ = false;
};

}  // namespace game
