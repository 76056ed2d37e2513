// A push button: when the player clicks it, its click bindings (scene data) and listeners run.
#pragma once

#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/UiBinding.h"
#include "platform/ui/UiListeners.h"

namespace hv {

class Button : public Selectable {
public:
    std::vector<UiBinding> onClick;
    UiListeners<> clicked;

    // The player's click: runs the click when the button accepts it, then tells the object's other
    // click handlers. Returns why nothing happened otherwise.
    Refusal press();
    // Runs the bindings and listeners whatever the button's state (code clicking on the player's behalf).
    void invokeClick();

    static void reflect(ClassBuilder<Button>& c);
};

}  // namespace hv
