/*
 * Fills an Explosion from its own fields and sets it off in start(), unless the attack effect it
 * belongs to is one that only shows. The layers hurt are fixed to the enemy mask, so the object's
 * own layer plays no part.
 */
#include "units/BombEffectForSingle.h"

#include "battle/AttackEffect.h"
#include "platform/core/World.h"
#include "rules/GameNames.h"
#include "units/Explosion.h"

namespace game {

void BombEffectForSingle::start() {
    ExpBombDamage(gameObject().position());
}

void BombEffectForSingle::ExpBombDamage(hv::Vec3 pos) {
    if (!AttackEffect::hurtsFrom(gameObject())) return;
    // As in BombEffect, VerticalExp is the force and horizontalExp the upwards modifier, but
    // pushAlongNormal keeps its default.
    Explosion e;
    e.radius = expRadius;
    e.force = VerticalExp;
    e.upwardsModifier = horizontalExp;
    e.damage = expDamage;
    e.explode(world(), pos, layer::EnemyMask);
}

void BombEffectForSingle::reflect(hv::ClassBuilder<BombEffectForSingle>& c) {
    c.field("expRadius", &BombEffectForSingle::expRadius)
        .field("horizontalExp", &BombEffectForSingle::horizontalExp)
        .field("VerticalExp", &BombEffectForSingle::VerticalExp)
        .field("expDamage", &BombEffectForSingle::expDamage)
        .field("DestroyTime2", &BombEffectForSingle::DestroyTime2)
        .method("ExpBombDamage", &BombEffectForSingle::ExpBombDamage);
}

}  // namespace game
