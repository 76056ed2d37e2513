// Registration of this folder's reflected classes with the game's registry.
#pragma once

namespace hv {
class Registry;
}

namespace game {

void registerFeedbackTypes(hv::Registry& registry);

}  // namespace game
