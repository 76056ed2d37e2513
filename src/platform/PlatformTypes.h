// The engine layer's own reflected components and the systems every world of the game gets.
#pragma once

namespace hv {

class Registry;
class World;

// Registers every engine component (physics, navigation, networking, UI, animation, sound, camera,
// input) with the registry.
void registerPlatformTypes(Registry& registry);
// Plugs physics and navigation into a world (the services come from the ServiceHub).
void attachPlatformSystems(World& world);

}  // namespace hv
