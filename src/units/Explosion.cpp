/*
 * Finds the colliders around a point, hurts each LivingEntity among them once through OnDamage and
 * pushes its rigidbody, with opposingMask giving callers the layers to search.
 */
#include "units/Explosion.h"

#include <algorithm>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidbodyComponent.h"
#include "rules/GameNames.h"
#include "units/LivingEntity.h"

namespace game {

uint32_t opposingMask(int32_t ownLayer, uint32_t fallback) {
    if (ownLayer == layer::Player) return layer::EnemyMask;
    if (ownLayer == layer::Enemy) return layer::PlayerMask;
    return fallback;
}

int32_t Explosion::explode(hv::World& world, hv::Vec3 at, uint32_t targetMask) const {
    hv::Physics* physics = hv::Physics::of(world);
    if (!physics) return 0;
    // Kept as references because OnDamage can set off a death that removes colliders still waiting
    // in this list.
    std::vector<hv::Ref<hv::Collider>> found;
    for (hv::Collider* c : physics->overlapSphere(at, radius, targetMask))
        found.emplace_back(c);
    std::vector<hv::ObjectId> hurt;
    for (const hv::Ref<hv::Collider>& ref : found) {
        hv::Collider* c = ref.get();
        if (!c) continue;  // gone with an earlier victim
        hv::GameObject& target = c->gameObject();
        auto* entity = target.getComponent<LivingEntity>();
        // A unit with three colliders in range is hurt and pushed only for the first one found.
        if (!entity || std::find(hurt.begin(), hurt.end(), entity->id()) != hurt.end()) continue;
        hurt.push_back(entity->id());
        // Not normalised: a bomb at x=0 and a target at x=2 give -2, so the optional push pulls
        // towards the bomb, harder with distance.
        const hv::Vec3 normal = at - target.position();
        entity->OnDamage(damage, target.position(), normal);
        if (!hurtLog.empty()) world.log().info(std::string(hurtLog));
        if (hv::Rigidbody* body = c->attachedRigidbody()) {
            body->addExplosionForce(force, at, radius, upwardsModifier);
            if (pushAlongNormal) body->addForce(normal);
        }
    }
    return static_cast<int32_t>(hurt.size());
}

}  // namespace game
