/*
 * DestroyObj places a copy of the effect at this object's position and rotation, does nothing when
 * no effect is set, and leaves the object itself in place.
 */
#include "units/AfterDestroyCtrl.h"

#include "platform/core/World.h"

namespace game {

void AfterDestroyCtrl::DestroyObj() {
    if (destroyEffect) world().instantiate(*destroyEffect, gameObject().position(), gameObject().rotation());
}

void AfterDestroyCtrl::reflect(hv::ClassBuilder<AfterDestroyCtrl>& c) {
    c.field("destroyEffect", &AfterDestroyCtrl::destroyEffect)
        .method("DestroyObj", &AfterDestroyCtrl::DestroyObj);
}

}  // namespace game
