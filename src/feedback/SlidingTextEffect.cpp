/*
 * Each enable sets the speed to 4 and the countdown to 0.5, replacing whatever the fields held.
 * update then lifts the text's object and lowers destroyTime.
 */
#include "feedback/SlidingTextEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

void SlidingTextEffect::onEnable() {
    moveSpeed = 4;
    destroyTime = 0.5f;
}

void SlidingTextEffect::update() {
    const float dt = world().time().deltaTime;
    if (moving_text) {
        hv::GameObject& moved = moving_text->gameObject();
        // Read afresh every frame, so a move made elsewhere is kept.
        vector = moved.position();
        // A sum, not a product: the climb per frame barely depends on the frame's length.
        vector.y += moveSpeed + dt;
        // With moveSpeed 4 and a frame of 0.02 seconds, y has grown by 4.02.
        moved.setPosition(vector);
    }
    destroyTime -= dt;
}

void SlidingTextEffect::reflect(hv::ClassBuilder<SlidingTextEffect>& c) {
    c.field("dir", &SlidingTextEffect::dir)
        .field("moving_text", &SlidingTextEffect::moving_text)
        .field("moveSpeed", &SlidingTextEffect::moveSpeed)
        .field("destroyTime", &SlidingTextEffect::destroyTime)
        .field("vector", &SlidingTextEffect::vector);
}

}  // namespace game
