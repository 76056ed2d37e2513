// Registers the reflected classes of the start-up and account screens.
#pragma once

namespace hv {
class Registry;
}

namespace game {
void registerOnlineTypes(hv::Registry& registry);
}
