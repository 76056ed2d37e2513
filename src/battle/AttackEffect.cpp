/*
 * Prepares a spawned attack effect and removes it when its time is up. On a device that receives a
 * networked copy, awake takes the hurts flag and the hero from the spawn data; where the copy was
 * made, Attack::spawnEffect sets them. Both ways end in arm, which passes the hero to the swords
 * and scales the explosions.
 */
#include "battle/AttackEffect.h"

#include <vector>

#include "battle/Attack.h"
#include "battle/AttackContext.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"
#include "units/BombEffect.h"
#include "units/SideSpawn.h"
#include "units/SwordDamageMulti.h"

namespace game {

void AttackEffect::awake() {
    hv::GameObject& root = gameObject();
    side::takeSpawnedSide(root);
    if (!side::spawnedElsewhere(root)) return;
    const hv::Value h = side::spawnData(root, kHurtsSlot);
    if (h.is(hv::ValueType::Bool)) hurts = h.asBool();
    const hv::Value v = side::spawnData(root, kHeroViewSlot);
    hv::Network* net = hv::Network::of(world());
    // The view number is looked up on this device; if no such view is found, the copy stays
    // unarmed.
    if (net && v.is(hv::ValueType::Int))
        if (hv::NetworkView* view = net->view(v.asInt())) arm(view->gameObject());
}

void AttackEffect::arm(hv::GameObject& attacker) {
    hero = &attacker;
    std::vector<SwordDamageMulti*> swords;
    gameObject().getComponentsInChildren(swords, true);
    // A sword that already has a wielder keeps it, also when arm is called again.
    for (SwordDamageMulti* s : swords)
        if (!s->wielder) s->wielder = &attacker;
    // An explosion of the attack is written for the hero's template damage; the level set-up raises
    // it as it raises the hero's own damage. Armed once, before the explosion's first step.
    if (armed_) return;
    // Without this flag a second call would multiply again: an expDamage of 40 with factor 1.5
    // would go to 60 and then 90.
    armed_ = true;
    const auto* heroAttack = attacker.getComponent<Attack>();
    const float factor = heroAttack ? heroAttack->levelDamageFactor() : 1.0f;
    if (factor == 1.0f) return;
    std::vector<BombEffect*> bombs;
    gameObject().getComponentsInChildren(bombs, true);
    for (BombEffect* b : bombs)
        b->expDamage *= factor;
}

// Climbs from the part to the nearest enclosing effect; a part outside any effect hurts.
bool AttackEffect::hurtsFrom(const hv::GameObject& part) {
    for (const hv::GameObject* o = &part; o; o = o->parent())
        if (const auto* e = o->getComponent<AttackEffect>()) return e->hurts;
    return true;
}

void AttackEffect::start() {
    // Only the owning device sets the timer, so the copy is not removed by several devices.
    if (commander::ownedHere(gameObject())) invoke("RemoveEffect", lifeTime);
}

void AttackEffect::RemoveEffect() {
    if (hv::Network* net = hv::Network::of(world()))
        net->destroy(gameObject());
    else
        world().destroy(&gameObject());
}

void AttackEffect::reflect(hv::ClassBuilder<AttackEffect>& c) {
    c.field("lifeTime", &AttackEffect::lifeTime)
        .field("hurts", &AttackEffect::hurts)
        .field("hero", &AttackEffect::hero)
        .method("RemoveEffect", &AttackEffect::RemoveEffect);
}

}  // namespace game
