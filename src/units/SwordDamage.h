// A sword hit volume that deals damage only on the master client of a room: it hurts the opposing
// side's living things that enter it while its wielder swings.
#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/reflect/Registry.h"

namespace game {

class SwordDamage : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> wielder;
    float swordDamage = 20;

    void onEnable() override;
    void start() override;
    void onTriggerEnter(hv::Collider& other) override;

    static void reflect(hv::ClassBuilder<SwordDamage>& c);

private:
    // Reads the damage from the wielder once; a contact can come before the first step.
    void readDamage();
    bool damageRead_ = false;
    // Living things hurt during this swing: one with several volumes is hurt once.
    std::vector<hv::ObjectId> hurt_;
};

}  // namespace game
