// The sword hit volume of both battle modes: it hurts the opposing side's living things that enter
// it while its wielder swings (archers only from close by), sends the hit to the master client in a
// room, and gives the local commander's own hits their sound and a short hit-stop.
#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/reflect/Registry.h"

namespace game {

class SwordDamageMulti : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> wielder;
    float swordDamage = 1.5f;

    // An archer farther than this (squared distance from the sword) is not hurt.
    static constexpr float kArcherReachSquared = 15.5f;
    static constexpr float kNormalHitStopScale = 0.4f;
    static constexpr float kNormalHitStopSeconds = 0.01f;
    static constexpr float kStrongHitStopScale = 0.3f;
    static constexpr float kStrongHitStopSeconds = 0.02f;
    static constexpr float kPracticeBossMinShare = 0.3f;

    void RestoreTime();

    void onEnable() override;
    void start() override;
    void onDestroy() override;
    void onTriggerEnter(hv::Collider& other) override;

    static void reflect(hv::ClassBuilder<SwordDamageMulti>& c);

protected:
    void onAttached() override;

private:
    // Reads the damage from the wielder once; a contact can come before the first step.
    void readDamage();
    bool damageRead_ = false;
    void hitStopOfTheLocalCommander();
    // Living things hurt during this swing: one with several volumes is hurt once.
    std::vector<hv::ObjectId> hurt_;
};

}  // namespace game
