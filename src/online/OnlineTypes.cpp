/*
 * Enters the online components in the type registry, each with hv::Behaviour as its base and under
 * its class name.
 */
#include "online/OnlineTypes.h"

#include "online/ChatCtrl.h"
#include "online/FadeSceneEffectCtrl.h"
#include "online/FriendsListCtrl.h"
#include "online/LeaderboardCtrl.h"
#include "online/LoadingBarCtrl.h"
#include "online/LoginCtrl.h"
#include "online/MainMenu.h"
#include "online/SendMessagePrivateCtrl.h"
#include "online/VersionCheckCtrl.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerOnlineTypes(hv::Registry& registry) {
    // The name is a separate string, so renaming the class leaves it unchanged. A new component of
    // this group needs its own line here as well as its header above to be registered with the
    // others.
    registry.add<FadeSceneEffectCtrl, hv::Behaviour>("FadeSceneEffectCtrl");
    registry.add<VersionCheckCtrl, hv::Behaviour>("VersionCheckCtrl");
    registry.add<LoadingBarCtrl, hv::Behaviour>("LoadingBarCtrl");
    registry.add<LoginCtrl, hv::Behaviour>("LoginCtrl");
    registry.add<MainMenu, hv::Behaviour>("MainMenu");
    registry.add<LeaderboardCtrl, hv::Behaviour>("LeaderboardCtrl");
    registry.add<ChatCtrl, hv::Behaviour>("ChatCtrl");
    registry.add<FriendsListCtrl, hv::Behaviour>("FriendsListCtrl");
    registry.add<SendMessagePrivateCtrl, hv::Behaviour>("SendMessagePrivateCtrl");
}

}  // namespace game
