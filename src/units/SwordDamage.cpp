/*
 * Turns a collider entering the sword's volume into at most one hit per living thing and enabling.
 * Enabling the component empties the list of those already hurt, and a contact then passes the
 * side, master client and swing checks before it is recorded and dealt. The damage comes from the
 * wielder, read at the start or at the first contact, whichever is earlier.
 */
#include "units/SwordDamage.h"

#include <algorithm>

#include "battle/AttackContext.h"
#include "battle/AttackEffect.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/services/Network.h"
#include "rules/GameNames.h"
#include "units/LivingEntity.h"
#include "units/SideSpawn.h"
#include "units/WielderDamage.h"

namespace game {

void SwordDamage::onEnable() {
    hurt_.clear();
}

void SwordDamage::start() {
    readDamage();
}

void SwordDamage::readDamage() {
    // With no wielder yet the flag stays unset, so a later contact tries again.
    if (damageRead_ || !wielder) return;
    damageRead_ = true;
    std::optional<float> d;
    if (wielder->compareTag(tag::Player))
        d = wielder::attackDamage(*wielder);
    else if (wielder->compareTag(tag::ArrowMan))
        d = wielder::archerDamage(*wielder);
    else if (!(d = wielder::damageOf(*wielder, wielder::kSpawnedSoldier)))
        d = wielder::damageOf(*wielder, wielder::kPlacedSoldier);
    // Without a readable value the field's own figure, 20 by default, stays in force.
    if (d) swordDamage = *d;
}

void SwordDamage::onTriggerEnter(hv::Collider& other) {
    readDamage();
    world().log().info("일단접촉 실행되었다");
    hv::GameObject& target = other.gameObject();
    const int32_t ownLayer = wielder ? wielder->layer() : gameObject().layer();
    if (target.layer() == ownLayer || !side::isSideLayer(target.layer())) return;
    world().log().info("일단 공격이 실행되었다");
    hv::Network* net = hv::Network::of(world());
    if (!commander::isOnlineBattle(world()) || !net->isMasterClient()) return;
    // Checked before the target is recorded, so a contact outside a swing does not use up its hit.
    if (!AttackEffect::hurtsFrom(gameObject())) return;
    auto* entity = target.getComponent<LivingEntity>();
    if (!entity || std::find(hurt_.begin(), hurt_.end(), entity->id()) != hurt_.end()) return;
    hurt_.push_back(entity->id());
    const hv::Vec3 here = gameObject().position();
    entity->OnDamage(swordDamage, other.closestPoint(here), here - target.position());
}

void SwordDamage::reflect(hv::ClassBuilder<SwordDamage>& c) {
    c.field("wielder", &SwordDamage::wielder).field("swordDamage", &SwordDamage::swordDamage);
}

}  // namespace game
