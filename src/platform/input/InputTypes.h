// Registers the on-screen joystick (Joystick) with the reflection registry.
#pragma once

namespace hv {

class Registry;

void registerInputTypes(Registry& registry);

}  // namespace hv
