/*
 * Runs a button's click: press checks for a refusal first, invokeClick doesn't, and scene bindings
 * run before the listeners in both cases.
 */
#include "platform/ui/Button.h"

#include "platform/reflect/Registry.h"

namespace hv {

Selectable::Refusal Button::press() {
    const Refusal r = refusal();
    if (r != Refusal::None) return r;
    invokeClick();
    notifyClicked();
    return Refusal::None;
}

void Button::invokeClick() {
    fireBindings(*this, "onClick", onClick, Value());
    clicked();
}

void Button::reflect(ClassBuilder<Button>& c) {
    c.field("onClick", &Button::onClick);
}

}  // namespace hv
