// Registers the reflected classes of the start-up and account screens, the leaderboard view and the chat.
#pragma once

namespace hv {
class Registry;
}

namespace game {

void registerOnlineTypes(hv::Registry& registry);

}  // namespace game
