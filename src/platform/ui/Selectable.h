// Base of the controls a player uses (buttons, toggles, sliders, drop-downs, input fields): the
// interactable flag, and the rule that a player's action reaches a control only while its object
// is shown, the control is enabled and it is interactable.
#pragma once

#include <string_view>

#include "platform/core/Behaviour.h"

namespace hv {

class Selectable : public Behaviour {
public:
    // Why a player's action would not reach the control now.
    enum class Refusal { None, Hidden, Disabled, NotInteractable };

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    Refusal refusal() const;
    bool acceptsPlayer() const { return refusal() == Refusal::None; }
    // "hidden", "disabled", "not interactable" (empty for None).
    static std::string_view describe(Refusal r);

    static void reflect(ClassBuilder<Selectable>& c);

protected:
    // Tells the object's other components that the player clicked it (see PointerClick.h).
    void notifyClicked();

private:
    bool interactable_ = true;
};

}  // namespace hv
