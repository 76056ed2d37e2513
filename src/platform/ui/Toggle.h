// An on/off switch. Changing its state from code or by the player runs its change bindings and
// listeners with the new state; scene data, copies and the console's `set` write the state quietly.
#pragma once

#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/UiBinding.h"
#include "platform/ui/UiListeners.h"

namespace hv {

class Toggle : public Selectable {
public:
    std::vector<UiBinding> onValueChanged;
    UiListeners<bool> valueChanged;

    bool isOn() const { return isOn_; }
    // Notifies when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on) { isOn_ = on; }

    // The player's click: flips the state when the toggle accepts it.
    Refusal click();
    // The player sets the state (a click when it differs).
    Refusal playerSet(bool on);

    static void reflect(ClassBuilder<Toggle>& c);

private:
    bool isOn_ = false;
};

}  // namespace hv
