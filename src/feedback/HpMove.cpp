#include "feedback/HpMove.h"

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

void HpMove::start() {
    hpTransform = &gameObject();
    originalRotation = gameObject().rotation();
}

void HpMove::lateUpdate() {
    // An owner whose destruction is pending counts as gone, so the bar goes in the same frame.
    hv::GameObject* owner = player.get();
    if (!owner || owner->isDestroying()) {
        world().destroy(&gameObject());
        return;
    }
    hv::GameObject* bar = hpTransform ? hpTransform.get() : &gameObject();
    bar->setPosition(owner->position() + kOffset);
    bar->setRotation(originalRotation);
}

void HpMove::reflect(hv::ClassBuilder<HpMove>& c) {
    c.field("player", &HpMove::player)
        .field("hpTransform", &HpMove::hpTransform)
        .property("originalRotation", &HpMove::originalEuler);
}

}  // namespace game
