// Registers the animation parameters (Animator) with the reflection registry.
#pragma once

namespace hv {

class Registry;

void registerAnimTypes(Registry& registry);

}  // namespace hv
