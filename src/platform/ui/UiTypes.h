// Registers the UI classes (rect transform, canvas, text, image, the controls and their binding
// record) with the reflection registry.
#pragma once

namespace hv {

class Registry;

void registerUiTypes(Registry& registry);

}  // namespace hv
