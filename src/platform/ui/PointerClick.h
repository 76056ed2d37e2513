// The click notification of a scene object: when the player clicks a control, the other components
// of its object hear of it too. A component takes part by declaring a reflected method
// "OnPointerClick" with no argument or with one (it is given null, as there is no pointer data).
#pragma once

namespace hv {

class GameObject;
class Component;

// Calls "OnPointerClick" on every component of `clicked` that has it, in component order, leaving
// out `except` (the control that handled the click itself).
void notifyPointerClick(GameObject& clicked, const Component* except);

}  // namespace hv
