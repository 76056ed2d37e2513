// Registers the reflected classes of the battle controller, battle screen and their parts.
#include "battle/BattleTypes.h"
#include "battle/DropDownController.h"
#include "battle/GameManager.h"
#include "battle/MyInfoViewCtrl.h"
#include "battle/UIManager.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerBattleCoreTypes(hv::Registry& registry) {
    registry.add<GameManager, hv::Behaviour>("GameManager");
    registry.add<UIManager, hv::Behaviour>("UIManager");
    registry.add<MyInfoViewCtrl, hv::Behaviour>("MyInfoViewCtrl");
    registry.add<DropDownController, hv::Behaviour>("DropDownController");
}

}  // namespace game
