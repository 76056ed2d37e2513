/*
 * Switching the weapon on arms a timer, and the timer's volley copies the archer's layer onto the
 * launcher and spawns the arrows with that layer. When the launcher's layer belongs to neither
 * side, the arrows still appear but keep their own layer and damage.
 */
#include "units/ArrowShootMulti.h"

#include "battle/AttackContext.h"
#include "platform/core/ScopedTiming.h"
#include "platform/core/World.h"
#include "rules/GameNames.h"
#include "units/ArrowCtrl.h"
#include "units/SideSpawn.h"

namespace game {

void ArrowShootMulti::onEnable() {
    invoke("Shoot", kShootDelay);
}

void ArrowShootMulti::Shoot() {
    hv::GameObject& launcher = gameObject();
    // One volley per shot in a room: only the device that owns the archer shoots it.
    if (archerObj && commander::isOnlineBattle(world()) && !commander::ownedHere(*archerObj)) return;
    hv::ScopedTiming timing(world(), ArrowCtrl::kTiming);
    const int32_t count = isSpecial ? kSpecialArrows : 1;
    for (int32_t i = 0; i < count; ++i) {
        // The layer is copied before it is read below, so the arrow takes the archer's current
        // side, not the one the weapon object was built with.
        if (archerObj) launcher.setLayer(archerObj->layer());
        hv::Random& rnd = world().random();
        const hv::Vec3 p = launcher.position();
        // The offset scales the world coordinates, so it grows with the distance from the origin:
        // x = 50 lands between 49 and 51, while x = 0 does not move.
        const hv::Vec3 at{p.x * rnd.range(kMinOffset, kMaxOffset), p.y * rnd.range(kMinOffset, kMaxOffset),
                          p.z * rnd.range(kMinOffset, kMaxOffset)};
        const int32_t layer = launcher.layer();
        const bool onSide = side::isSideLayer(layer);
        hv::GameObject* arrow =
            side::spawn(world(), templates::CrossBowArrow, at, launcher.rotation(),
                        onSide ? layer : side::kKeepLayer, {onSide ? hv::Value(kArrowDamage) : hv::Value()});
        if (!arrow || !onSide) continue;
        if (auto* ctrl = arrow->getComponent<ArrowCtrl>()) ctrl->damage = kArrowDamage;
    }
}

void ArrowShootMulti::reflect(hv::ClassBuilder<ArrowShootMulti>& c) {
    c.field("archerObj", &ArrowShootMulti::archerObj)
        .field("isSpecial", &ArrowShootMulti::isSpecial)
        .method("Shoot", &ArrowShootMulti::Shoot);
}

}  // namespace game
