#include "online/OnlineTypes.h"

#include "online/ChatCtrl.h"
#include "online/FriendsListCtrl.h"
#include "online/LeaderboardCtrl.h"
#include "online/SendMessagePrivateCtrl.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerOnlineTypes(hv::Registry& registry) {
    registry.add<LeaderboardCtrl, hv::Behaviour>("LeaderboardCtrl");
    registry.add<ChatCtrl, hv::Behaviour>("ChatCtrl");
    registry.add<FriendsListCtrl, hv::Behaviour>("FriendsListCtrl");
    registry.add<SendMessagePrivateCtrl, hv::Behaviour>("SendMessagePrivateCtrl");
}

}  // namespace game
