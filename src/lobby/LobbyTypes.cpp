// Registers the reflected classes of the hero roster and lobby components.
#include "lobby/LobbyTypes.h"
#include "lobby/BgmCtrl.h"
#include "lobby/Character_Select_Ctrl.h"
#include "lobby/ChrDataDisplayCtrl.h"
#include "lobby/ItemViewCtrl.h"
#include "lobby/LobbyData.h"
#include "lobby/LobbyManager.h"
#include "lobby/PlayerLockCtrl.h"
#include "lobby/RewardAfterWatchAdsCtrl.h"
#include "lobby/SettingCtrl.h"
#include "lobby/SpecialStageStartCtrl.h"
#include "lobby/StageSelectCtrl.h"
#include "platform/reflect/Registry.h"

namespace game {

// Each entry ties a class to its base, hv::Behaviour, and to a string spelled exactly like the
// class. The compiler checks the types but not the string, so renaming a class leaves the old
// string in place until it is edited here as well. A new component of this kind needs both its
// header among the includes and an entry of its own. The caller owns the registry; this function
// only adds to it.
void registerLobbyTypes(hv::Registry& registry) {
    registry.add<LobbyData, hv::Behaviour>("LobbyData");
    registry.add<ChrDataDisplayCtrl, hv::Behaviour>("ChrDataDisplayCtrl");
    registry.add<LobbyManager, hv::Behaviour>("LobbyManager");
    registry.add<Character_Select_Ctrl, hv::Behaviour>("Character_Select_Ctrl");
    registry.add<PlayerLockCtrl, hv::Behaviour>("PlayerLockCtrl");
    registry.add<StageSelectCtrl, hv::Behaviour>("StageSelectCtrl");
    registry.add<SpecialStageStartCtrl, hv::Behaviour>("SpecialStageStartCtrl");
    registry.add<ItemViewCtrl, hv::Behaviour>("ItemViewCtrl");
    registry.add<RewardAfterWatchAdsCtrl, hv::Behaviour>("RewardAfterWatchAdsCtrl");
    registry.add<SettingCtrl, hv::Behaviour>("SettingCtrl");
    registry.add<BgmCtrl, hv::Behaviour>("BgmCtrl");
}

}  // namespace game
