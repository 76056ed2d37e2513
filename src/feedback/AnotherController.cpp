/*
 * Copies this component's enabled state to anotherObj's active state; with no object set, both
 * callbacks do nothing.
 */
#include "feedback/AnotherController.h"

#include "platform/reflect/Registry.h"

namespace game {

void AnotherController::onEnable() {
    if (anotherObj) anotherObj->setActive(true);
}

void AnotherController::onDisable() {
    if (anotherObj) anotherObj->setActive(false);
}

void AnotherController::reflect(hv::ClassBuilder<AnotherController>& c) {
    c.field("anotherObj", &AnotherController::anotherObj);
}

}  // namespace game
