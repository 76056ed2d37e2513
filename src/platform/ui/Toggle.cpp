/*
 * Keeps one on/off state; a real change runs the scene's bindings first, then the C++ listeners.
 */
#include "platform/ui/Toggle.h"

#include "platform/reflect/Registry.h"

namespace hv {

void Toggle::setIsOn(bool on) {
    if (isOn_ == on) return;
    // Stored before anything is notified, so a called method that reads isOn() gets the new state.
    isOn_ = on;
    fireBindings(*this, "onValueChanged", onValueChanged, Value(on));
    valueChanged(on);
}

Selectable::Refusal Toggle::click() {
    const Refusal r = refusal();
    if (r != Refusal::None) return r;
    setIsOn(!isOn_);
    notifyClicked();
    return Refusal::None;
}

Selectable::Refusal Toggle::playerSet(bool on) {
    const Refusal r = refusal();
    // An accepted request for the present state returns None without a click notification.
    if (r != Refusal::None || isOn_ == on) return r;
    return click();
}

void Toggle::reflect(ClassBuilder<Toggle>& c) {
    c.property("isOn", &Toggle::isOn, &Toggle::setIsOnWithoutNotify)
        .field("onValueChanged", &Toggle::onValueChanged);
}

}  // namespace hv
