/*
 * Scales the object by 1 + time each frame and hides it once time passes optionTime, at about 3.5
 * times its size with the default.
 */
#include "feedback/BiggerEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

void BiggerEffect::update() {
    float s = 1 + time;
    gameObject().setLocalScale({s, s, s});
    time += world().time().deltaTime;
    if (time > optionTime) gameObject().setActive(false);
}

// Rewinding here lets the next showing begin at scale 1.
void BiggerEffect::onDisable() {
    resetAnim();
}

void BiggerEffect::resetAnim() {
    time = 0;
    gameObject().setLocalScale(hv::Vec3::one());
}

void BiggerEffect::reflect(hv::ClassBuilder<BiggerEffect>& c) {
    c.field("time", &BiggerEffect::time)
        .field("optionTime", &BiggerEffect::optionTime)
        .method("resetAnim", &BiggerEffect::resetAnim);
}

}  // namespace game
