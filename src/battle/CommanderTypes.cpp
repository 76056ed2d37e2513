// Registers the reflected classes of the commander controls and attack.
#include "battle/Attack.h"
#include "battle/AttackEffect.h"
#include "battle/BattleTypes.h"
#include "battle/CameraSetup.h"
#include "battle/HeroAutoPilot.h"
#include "battle/NormalAttackCtrl.h"
#include "battle/PlayerCharacterCtrl.h"
#include "battle/PlayerControllerTotal.h"
#include "platform/reflect/Registry.h"

namespace game {

// Registers each component under its C++ class name as text, with hv::Behaviour as the base. A new
// commander component needs its own line here and a header included above.
void registerCommanderTypes(hv::Registry& registry) {
    registry.add<PlayerControllerTotal, hv::Behaviour>("PlayerControllerTotal");
    registry.add<PlayerCharacterCtrl, hv::Behaviour>("PlayerCharacterCtrl");
    registry.add<CameraSetup, hv::Behaviour>("CameraSetup");
    // Its reflect also registers the remote methods that carry an attack between devices.
    registry.add<Attack, hv::Behaviour>("Attack");
    registry.add<AttackEffect, hv::Behaviour>("AttackEffect");
    registry.add<NormalAttackCtrl, hv::Behaviour>("NormalAttackCtrl");
    registry.add<HeroAutoPilot, hv::Behaviour>("HeroAutoPilot");
}

}  // namespace game
