// Registers the follow camera (FollowCamera) with the reflection registry.
#pragma once

namespace hv {

class Registry;

void registerCameraTypes(Registry& registry);

}  // namespace hv
