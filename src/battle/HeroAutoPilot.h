// Steers a computer-controlled hero (the practice opponent) on the device that decides for it:
// it picks the nearest living thing of the other side within sight, walks to it and strikes it with
// the hero's normal attack, and now and then its power attack; with nothing in sight it marches on
// the other side's spawn point. It stops while the battle waits for players or is over.
#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hv {
class Collider;
class Rigidbody;
}  // namespace hv

namespace game {

class Attack;
class LivingEntity;
class PlayerControllerTotal;

class HeroAutoPilot : public hv::Behaviour {
public:
    float sightRange = 30;
    // Strikes once the target's nearest point is this close.
    float attackRange = 2.5f;
    float normalInterval = 1.0f;
    float powerInterval = 7.0f;
    // How often the target is chosen again.
    float retargetInterval = 0.25f;

    hv::Ref<LivingEntity> target;

    void start() override;
    void fixedUpdate() override;

    static void reflect(hv::ClassBuilder<HeroAutoPilot>& c);

private:
    bool decidesHere() const;
    void chooseTarget();
    void stop();

    hv::Ref<PlayerControllerTotal> controller_;
    hv::Ref<Attack> attack_;
    hv::Ref<hv::Rigidbody> body_;
    hv::Vec3 marchTo_;
    bool hasMarchPoint_ = false;
    float sinceRetarget_ = 0;
    float sinceNormal_ = 0;
    float sincePower_ = 0;
    std::vector<hv::Collider*> found_;
};

}  // namespace game
