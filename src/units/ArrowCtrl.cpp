/*
 * Flies an arrow and hurts what it touches on the opposing side, each entity at most once. awake
 * settles the side and damage, start pushes the arrow and sets its lifetime, and onTriggerEnter
 * filters each contact before dealing damage. Archers let the arrow fly on; any other victim
 * spends it.
 */
#include "units/ArrowCtrl.h"

#include <algorithm>
#include <cmath>

#include "battle/AttackEffect.h"
#include "platform/core/ScopedTiming.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidbodyComponent.h"
#include "rules/GameNames.h"
#include "units/LivingEntity.h"
#include "units/SideSpawn.h"

namespace game {

void ArrowCtrl::onAttached() {
    // Reserved ahead so that noteHurt does not allocate in the middle of a contact until this room
    // is used up.
    if (moreHurt_.capacity() < kMoreHurtRoom) moreHurt_.reserve(kMoreHurtRoom);
}

void ArrowCtrl::awake() {
    side::takeSpawnedSide(gameObject());
    if (side::spawnedElsewhere(gameObject())) {
        // The shooter's damage arrives from the network: bounded before it can hurt anything.
        float given = 0;
        // NaN would pass through std::clamp unchanged, so it is ruled out first. An unreadable or
        // non-finite value leaves the damage as it was, and a negative one becomes 0.
        if (side::spawnData(gameObject(), kDamageSlot).toFloat(given) && std::isfinite(given))
            damage = std::clamp(given, 0.0f, kMaxGivenDamage);
    }
}

void ArrowCtrl::start() {
    hv::ScopedTiming timing(world(), kTiming);
    if (auto* body = getComponent<hv::Rigidbody>()) body->addForce(gameObject().forward() * speed);
    invoke("DestroyArrow", destroyTime);
    arm();
}

// Called from both start and onTriggerEnter, because a contact may come before start and needs the
// mask; the flag makes the later call do nothing. On a layer of neither side the configured mask
// stays.
void ArrowCtrl::arm() {
    if (armed_) return;
    armed_ = true;
    const int32_t layer = gameObject().layer();
    if (layer == layer::Player)
        whatIsTraget = static_cast<int32_t>(layer::EnemyMask);
    else if (layer == layer::Enemy)
        whatIsTraget = static_cast<int32_t>(layer::PlayerMask);
}

void ArrowCtrl::onTriggerEnter(hv::Collider& other) {
    if (spent_ || !AttackEffect::hurtsFrom(gameObject())) return;
    hv::ScopedTiming timing(world(), kTiming);
    arm();
    hv::GameObject& target = other.gameObject();
    const int32_t layer = target.layer();
    // The range is checked before the shift, since shifting a 32-bit value by a negative amount or
    // by 32 and more is undefined. Layer 8, for example, tests bit 256 of the mask.
    if (layer < 0 || layer > 31 || (static_cast<uint32_t>(whatIsTraget) & (1u << layer)) == 0) return;
    auto* entity = target.getComponent<LivingEntity>();
    if (!entity || entity->dead()) return;
    // An entity can be entered again, so its id is remembered and it is hurt only once.
    if (hasHurt(entity->id())) return;
    noteHurt(entity->id());
    const hv::Vec3 here = gameObject().position();
    if (target.compareTag(tag::ArrowMan)) {
        // An arrow flies on through an archer and can still hurt what stands behind it.
        entity->OnDamage(damage, target.position(), here - target.position());
        // The removal queued by start is still pending, so whichever comes first ends the flight.
        invoke("DestroyArrow", kFlyOnAfterArcher);
        return;
    }
    // Set before the damage is dealt, so that a further contact arriving before the arrow is gone
    // is turned away.
    spent_ = true;
    entity->OnDamage(damage, other.closestPoint(here), here - target.position());
    // As DestroyArrow, inside this contact's own timing.
    side::removeOwned(gameObject());
}

bool ArrowCtrl::hasHurt(hv::ObjectId id) const {
    // hurtCount_ counts the ids in both containers and can exceed the array, so it is capped here;
    // the ids beyond kHurtInPlace are looked up in moreHurt_.
    const auto inPlace = hurt_.begin() + static_cast<std::ptrdiff_t>(std::min(hurtCount_, kHurtInPlace));
    return std::find(hurt_.begin(), inPlace, id) != inPlace ||
           std::find(moreHurt_.begin(), moreHurt_.end(), id) != moreHurt_.end();
}

void ArrowCtrl::noteHurt(hv::ObjectId id) {
    if (hurtCount_ < kHurtInPlace)
        hurt_[hurtCount_] = id;
    else
        moreHurt_.push_back(id);
    ++hurtCount_;
}

void ArrowCtrl::DestroyArrow() {
    hv::ScopedTiming timing(world(), kTiming);
    side::removeOwned(gameObject());
}

void ArrowCtrl::reflect(hv::ClassBuilder<ArrowCtrl>& c) {
    c.field("damage", &ArrowCtrl::damage)
        .field("speed", &ArrowCtrl::speed)
        .field("whatIsTraget", &ArrowCtrl::whatIsTraget)
        .field("destroyTime", &ArrowCtrl::destroyTime)
        .method("DestroyArrow", &ArrowCtrl::DestroyArrow)
        .keep(&ArrowCtrl::moreHurt_);
}

}  // namespace game
