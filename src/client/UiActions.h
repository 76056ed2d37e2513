// A player's action on a control, as the console's `press` makes it: nothing happens when the
// control is hidden, disabled or not interactable.
#pragma once

#include <string_view>

namespace hv {
class World;
class GameObject;
}  // namespace hv

namespace hv::client {

// Presses the object's Button, clicks its Toggle or opens its Dropdown. False when it has none or
// the control refused.
bool pressControl(GameObject& object);
// The scene object at a path of names from a root object ("Canvas/Btn_A"), shown or hidden; null
// when there is none.
GameObject* findPath(const World& world, std::string_view path);

}  // namespace hv::client
