#pragma once

namespace hv {

class Registry;

// Registers the components that say how objects look (Model).
void registerRenderTypes(Registry& r);

}  // namespace hv
