/*
 * Runs a hero from the fixed step: check that this device decides, advance the timers, refresh the
 * target, then walk or strike. The components and the march point are looked up once in start(),
 * and the later steps rely on them. chooseTarget() leaves its result in target, which sets both
 * the goal and whether a blow may be struck. Movement is planned on the ground plane, and the body
 * keeps its own vertical speed.
 */
#include "battle/HeroAutoPilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/Attack.h"
#include "battle/AttackContext.h"
#include "battle/PlayerControllerTotal.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidbodyComponent.h"
#include "platform/reflect/Registry.h"
#include "rules/GameNames.h"
#include "units/LivingEntity.h"

namespace game {

namespace {
constexpr float kRadToDeg = 57.29578f;
const std::string kSpeedv = "speedv";

// Height is ignored: from (0, 0, 0) to (3, 10, 4) the result is 5.
float flatDistance(hv::Vec3 a, hv::Vec3 b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

// The layer must be set before this runs, as it settles which spawn point to march on. If no
// object has that tag, hasMarchPoint_ stays false and the hero stands still whenever it has no
// target.
void HeroAutoPilot::start() {
    controller_ = getComponent<PlayerControllerTotal>();
    attack_ = getComponent<Attack>();
    body_ = getComponent<hv::Rigidbody>();
    const bool enemySide = gameObject().layer() == layer::Enemy;
    if (hv::GameObject* point =
            world().findWithTag(enemySide ? tag::SpawnPointsPlayer : tag::SpawnPointsEnemy)) {
        marchTo_ = point->position();
        hasMarchPoint_ = true;
    }
}

bool HeroAutoPilot::decidesHere() const {
    return commander::isSinglePlayBattle(world()) || commander::ownedHere(gameObject());
}

// Vertical velocity is kept so that a hero in the air goes on falling.
void HeroAutoPilot::stop() {
    if (body_) body_->setVelocity({0, body_->velocity().y, 0});
    if (controller_ && controller_->animator) controller_->animator->setFloat(kSpeedv, 0);
}

void HeroAutoPilot::chooseTarget() {
    // Cleared first, so a search that finds nobody leaves no stale target.
    target = {};
    auto* physics = hv::Physics::of(world());
    if (!physics) return;
    const uint32_t mask = gameObject().layer() == layer::Enemy ? layer::PlayerMask : layer::EnemyMask;
    const hv::Vec3 here = gameObject().position();
    physics->overlapSphere(here, sightRange, mask, found_);
    float best = std::numeric_limits<float>::max();
    for (hv::Collider* c : found_) {
        if (c->isTrigger()) continue;
        // The collider may sit on a child object, so the unit is sought upwards. A unit with
        // several colliders may turn up repeatedly, which does not alter the nearest distance.
        auto* living = c->gameObject().getComponentInParent<LivingEntity>();
        if (!living || living->dead() || &living->gameObject() == &gameObject()) continue;
        const float d = flatDistance(here, living->gameObject().position());
        if (d < best) {
            best = d;
            target = hv::Ref<LivingEntity>(living);
        }
    }
}

void HeroAutoPilot::fixedUpdate() {
    if (!decidesHere()) return;
    hv::World& w = world();
    auto* own = getComponent<LivingEntity>();
    if ((own && own->dead()) || commander::isBattleOver(w) || commander::isWaitingPanelShowing(w)) {
        stop();
        return;
    }
    const float dt = hv::Time::kFixedDeltaTime;
    // The timers also run while walking, so a blow can be ready on arrival; they stand still while
    // the battle waits or is over.
    sinceRetarget_ += dt;
    sinceNormal_ += dt;
    sincePower_ += dt;
    // Without a living target the search runs on every step; otherwise it waits for the interval.
    if (!target || target->dead() || sinceRetarget_ >= retargetInterval) {
        sinceRetarget_ = 0;
        chooseTarget();
    }

    const hv::Vec3 here = gameObject().position();
    hv::Vec3 goal;
    float reach = attackRange;
    if (LivingEntity* t = target.get()) {
        goal = t->gameObject().position();
    } else if (hasMarchPoint_) {
        goal = marchTo_;
        reach = 1.0f;
    } else {
        stop();
        return;
    }
    const hv::Vec3 toGoal{goal.x - here.x, 0, goal.z - here.z};
    const float distance = std::sqrt(toGoal.x * toGoal.x + toGoal.z * toGoal.z);
    // At almost no distance there is no usable direction, so the old facing stays. A goal straight
    // along +x gives atan2(1, 0), a turn of 90 degrees.
    if (distance > 1e-4f)
        gameObject().setRotation(hv::Quat::euler(0, std::atan2(toGoal.x, toGoal.z) * kRadToDeg, 0));

    if (distance > reach) {
        const float speed = controller_ ? controller_->movespeed : 5.0f;
        // Scales the offset to the walking speed: (3, 0, 4) at distance 5 and speed 5 gives (3, 0,
        // 4). The animator then receives 4, the larger component, not the length.
        const hv::Vec3 velocity = toGoal * (speed / distance);
        if (body_) body_->setVelocity({velocity.x, body_->velocity().y, velocity.z});
        if (controller_ && controller_->animator)
            controller_->animator->setFloat(kSpeedv, std::max(std::fabs(velocity.x), std::fabs(velocity.z)));
        return;
    }
    stop();
    if (!target || !attack_) return;
    // The power attack is tested first and resets both timers, so a normal blow cannot follow on
    // the next step but waits a full normalInterval.
    if (sincePower_ >= powerInterval) {
        sincePower_ = 0;
        sinceNormal_ = 0;
        if (controller_) controller_->PushPassive();
        attack_->Fire("Power");
    } else if (sinceNormal_ >= normalInterval) {
        sinceNormal_ = 0;
        if (controller_) controller_->PushAttack();
        attack_->Fire("Normal");
    }
}

void HeroAutoPilot::reflect(hv::ClassBuilder<HeroAutoPilot>& c) {
    c.field("sightRange", &HeroAutoPilot::sightRange)
        .field("attackRange", &HeroAutoPilot::attackRange)
        .field("normalInterval", &HeroAutoPilot::normalInterval)
        .field("powerInterval", &HeroAutoPilot::powerInterval)
        .field("retargetInterval", &HeroAutoPilot::retargetInterval)
        .field("target", &HeroAutoPilot::target);
}

}  // namespace game
