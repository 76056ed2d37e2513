// Registers the sound player (AudioSource) with the reflection registry.
#pragma once

namespace hv {

class Registry;

void registerAudioTypes(Registry& registry);

}  // namespace hv
