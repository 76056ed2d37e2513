/*
 * Heals the LivingEntity on the target, if there is one, and is used up either way, even when
 * RestoreHealth changes nothing.
 */
#include "units/Item_Health.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "units/LivingEntity.h"

namespace game {

void Item_Health::Use(hv::GameObject& target) {
    if (auto* living = target.getComponent<LivingEntity>()) living->RestoreHealth(health);
    world().destroy(&gameObject());
}

void Item_Health::reflect(hv::ClassBuilder<Item_Health>& c) {
    c.field("health", &Item_Health::health);
}

}  // namespace game
