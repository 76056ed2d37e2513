/*
 * Drives the object's scale from scaleAt, a function of elapsed time alone, so setting time to 0
 * replays the pulse.
 */
#include "feedback/BounceEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

// Linear up, then down. With size 5 and upSizeTime 0.2 the scale is 2 at 0.2, 1.5 at 0.3 and 1
// from 0.4 on.
float BounceEffect::scaleAt(float t, float size, float upSizeTime) {
    if (t <= upSizeTime) return 1 + size * t;
    if (t <= 2 * upSizeTime) return 1 + size * (2 * upSizeTime - t);
    return 1;
}

void BounceEffect::update() {
    float s = scaleAt(time, _size, _upSizeTime);
    gameObject().setLocalScale({s, s, s});
    time += world().time().deltaTime;
}

void BounceEffect::resetAnim() {
    time = 0;
}

void BounceEffect::reflect(hv::ClassBuilder<BounceEffect>& c) {
    c.field("time", &BounceEffect::time)
        .field("_size", &BounceEffect::_size)
        .field("_upSizeTime", &BounceEffect::_upSizeTime)
        .method("resetAnim", &BounceEffect::resetAnim);
}

}  // namespace game
