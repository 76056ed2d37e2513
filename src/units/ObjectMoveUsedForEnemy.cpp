/*
 * Flies an attack object forward each frame and casts a ray ahead of it against the player layers.
 * A struck collider gets a hit effect and, if it carries a LivingEntity, damage. Two timestamps
 * set at start drive it: m_time bounds its lifetime, while m_time2 spaces out the hits.
 */
#include "units/ObjectMoveUsedForEnemy.h"

#include "battle/AttackEffect.h"
#include "platform/core/World.h"
#include "rules/GameNames.h"
#include "units/LivingEntity.h"

namespace game {

// Starting m_time2 at the current time also means nothing can be hit during the first HitDelay
// seconds.
void ObjectMoveUsedForEnemy::start() {
    // The scene size factor of the effect templates is their own `m_scalefactor` (1: unscaled).
    m_time = m_time2 = static_cast<float>(world().time().time);
}

void ObjectMoveUsedForEnemy::lateUpdate() {
    hv::GameObject& self = gameObject();
    const auto now = static_cast<float>(world().time().time);
    if (now > m_time + time) world().destroy(&self);
    self.translate(self.forward() * (world().time().deltaTime * MoveSpeed * m_scalefactor));
    if (!AbleHit) return;
    hv::Physics* physics = hv::Physics::of(world());
    if (!physics) return;
    hits = physics->raycastAll(self.position(), self.forward(), MaxLength, layer::PlayerMask);
    // Movement and the ray run regardless; effects and damage follow only where AttackEffect
    // allows this object to hurt.
    if (!AttackEffect::hurtsFrom(self)) return;
    for (const hv::ColliderHit& hit : hits) {
        // The time is fixed for the whole frame, so with a HitDelay of 0.5 a hit accepted at 2.0
        // blocks the remaining hits of this ray and later ones until after 2.5. A collider without
        // a LivingEntity uses up the delay too.
        if (now <= m_time2 + HitDelay) continue;
        m_time2 = now;
        HitObj(hit);
        hv::GameObject& struck = hit.collider->gameObject();
        if (auto* entity = struck.getComponent<LivingEntity>()) {
            entity->OnDamage(damage, hit.point, self.position() - struck.position());
            world().log().info("아군에게 공격성공");
        } else {
            world().log().info("안맞았구나");
        }
    }
}

// The effect faces along the surface normal and is destroyed DestroyTime2 seconds later; without a
// template nothing is created.
void ObjectMoveUsedForEnemy::HitObj(const hv::ColliderHit& hit) {
    if (!m_hitObject) return;
    m_makedObject = world().instantiate(*m_hitObject, hit.point, hv::Quat::lookRotation(hit.normal));
    if (m_makedObject) world().destroy(m_makedObject.get(), DestroyTime2);
}

void ObjectMoveUsedForEnemy::reflect(hv::ClassBuilder<ObjectMoveUsedForEnemy>& c) {
    c.field("damage", &ObjectMoveUsedForEnemy::damage)
        .field("time", &ObjectMoveUsedForEnemy::time)
        .field("m_time", &ObjectMoveUsedForEnemy::m_time)
        .field("m_time2", &ObjectMoveUsedForEnemy::m_time2)
        .field("MoveSpeed", &ObjectMoveUsedForEnemy::MoveSpeed)
        .field("AbleHit", &ObjectMoveUsedForEnemy::AbleHit)
        .field("HitDelay", &ObjectMoveUsedForEnemy::HitDelay)
        .field("m_hitObject", &ObjectMoveUsedForEnemy::m_hitObject)
        .field("m_makedObject", &ObjectMoveUsedForEnemy::m_makedObject)
        .field("MaxLength", &ObjectMoveUsedForEnemy::MaxLength)
        .field("DestroyTime2", &ObjectMoveUsedForEnemy::DestroyTime2)
        .field("m_scalefactor", &ObjectMoveUsedForEnemy::m_scalefactor);
}

}  // namespace game
