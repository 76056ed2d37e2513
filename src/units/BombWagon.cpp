/*
 * On the deciding device start() hooks the death event of the living entity on the same object,
 * and that event drops the bomb. Elsewhere nothing is hooked, wagon_ stays empty and onDestroy()
 * has nothing to undo.
 */
#include "units/BombWagon.h"

#include "battle/AttackContext.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"
#include "rules/GameNames.h"
#include "units/LivingEntity.h"
#include "units/SideSpawn.h"

namespace game {

void BombWagon::start() {
    hv::Network* net = hv::Network::of(world());
    const bool deciding = !commander::isOnlineBattle(world()) || (net && net->isMasterClient());
    auto* entity = getComponent<LivingEntity>();
    if (!deciding || !entity) return;
    wagon_ = entity;
    // The listener holds a Ref and tests it when called, so it does not rely on this component
    // still being there.
    hv::Ref<BombWagon> self(this);
    listener_ = entity->onDeath.add([self] {
        if (self) self->DropBomb();
    });
}

void BombWagon::onDestroy() {
    if (wagon_) wagon_->onDeath.remove(listener_);
}

void BombWagon::DropBomb() {
    side::spawn(world(), templates::BombEnemy, gameObject().position(), hv::Quat::identity(),
                gameObject().layer());
}

void BombWagon::reflect(hv::ClassBuilder<BombWagon>& c) {
    c.method("DropBomb", &BombWagon::DropBomb);
}

}  // namespace game
