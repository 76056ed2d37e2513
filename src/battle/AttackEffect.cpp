#include "battle/AttackEffect.h"

#include <vector>

#include "battle/AttackContext.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"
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
    if (net && v.is(hv::ValueType::Int))
        if (hv::NetworkView* view = net->view(v.asInt())) arm(view->gameObject());
}

void AttackEffect::arm(hv::GameObject& attacker) {
    hero = &attacker;
    std::vector<SwordDamageMulti*> swords;
    gameObject().getComponentsInChildren(swords, true);
    for (SwordDamageMulti* s : swords)
        if (!s->wielder) s->wielder = &attacker;
}

bool AttackEffect::hurtsFrom(const hv::GameObject& part) {
    for (const hv::GameObject* o = &part; o; o = o->parent())
        if (const auto* e = o->getComponent<AttackEffect>()) return e->hurts;
    return true;
}

void AttackEffect::start() {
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
