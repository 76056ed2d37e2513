/*
 * The side is settled in awake(), so that start() can derive the layers to hurt from the object's
 * layer, explode and schedule the removal. The explosion's settings come from the virtual blast(),
 * which lets a derived bomb change them and keep this sequence.
 */
#include "units/BombEffect.h"

#include "battle/AttackEffect.h"
#include "platform/core/World.h"
#include "units/SideSpawn.h"

namespace game {

void BombEffect::awake() {
    // A bomb inside an attack effect takes its side with the effect's root.
    side::takeSpawnedSide(gameObject());
}

void BombEffect::start() {
    target_Object_Layer =
        static_cast<int32_t>(opposingMask(gameObject().layer(), static_cast<uint32_t>(target_Object_Layer)));
    ExpBombDamage(gameObject().position());
    invoke("RemoveBomb", DestroyTime2);
}

// The force comes from VerticalExp and the upwards modifier from horizontalExp, whatever the names
// suggest; tune them by this mapping.
Explosion BombEffect::blast() const {
    Explosion e;
    e.radius = expRadius;
    e.force = VerticalExp;
    e.upwardsModifier = horizontalExp;
    e.damage = expDamage;
    e.pushAlongNormal = true;
    return e;
}

// Returning here skips only the harm: start() still schedules the removal, so a showing copy runs
// its full time.
void BombEffect::ExpBombDamage(hv::Vec3 pos) {
    // The copy of an attack that only shows it does not hurt.
    if (!AttackEffect::hurtsFrom(gameObject())) return;
    blast().explode(world(), pos, static_cast<uint32_t>(target_Object_Layer));
}

void BombEffect::RemoveBomb() {
    side::removeOwned(gameObject());
}

void BombEffect::reflect(hv::ClassBuilder<BombEffect>& c) {
    c.field("expRadius", &BombEffect::expRadius)
        .field("horizontalExp", &BombEffect::horizontalExp)
        .field("VerticalExp", &BombEffect::VerticalExp)
        .field("expDamage", &BombEffect::expDamage)
        .field("DestroyTime2", &BombEffect::DestroyTime2)
        .field("target_Object_Layer", &BombEffect::target_Object_Layer)
        .method("ExpBombDamage", &BombEffect::ExpBombDamage)
        .method("RemoveBomb", &BombEffect::RemoveBomb);
}

}  // namespace game
