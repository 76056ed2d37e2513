/*
 * Schedules a single delayed call on enabling; the name given to invoke must match the one
 * registered in reflect.
 */
#include "feedback/AutoActiveFalse.h"

#include "platform/core/GameObject.h"
#include "platform/reflect/Registry.h"

namespace game {

void AutoActiveFalse::onEnable() {
    invoke("SelfDisabled", kDelay);
}

void AutoActiveFalse::SelfDisabled() {
    gameObject().setActive(false);
}

void AutoActiveFalse::reflect(hv::ClassBuilder<AutoActiveFalse>& c) {
    c.method("SelfDisabled", &AutoActiveFalse::SelfDisabled);
}

}  // namespace game
