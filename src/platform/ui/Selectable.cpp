/*
 * Decides whether a player's action may reach a control and passes clicks on to the object's other
 * components. The controls call refusal() before acting for the player; setters called from code
 * do not pass through it.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/PointerClick.h"

namespace hv {

// The first reason found is the one reported, so a control both hidden and disabled reads as
// Hidden. A control without an owner counts as hidden too.
Selectable::Refusal Selectable::refusal() const {
    if (!owner_ || !owner_->activeInHierarchy()) return Refusal::Hidden;
    if (!enabled()) return Refusal::Disabled;
    if (!interactable_) return Refusal::NotInteractable;
    return Refusal::None;
}

std::string_view Selectable::describe(Refusal r) {
    switch (r) {
        case Refusal::Hidden:
            return "hidden";
        case Refusal::Disabled:
            return "disabled";
        case Refusal::NotInteractable:
            return "not interactable";
        case Refusal::None:
            break;
    }
    return "";
}

void Selectable::notifyClicked() {
    notifyPointerClick(gameObject(), this);
}

void Selectable::reflect(ClassBuilder<Selectable>& c) {
    c.property("interactable", &Selectable::interactable, &Selectable::setInteractable);
}

}  // namespace hv
