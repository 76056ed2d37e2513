// Registers the reflected classes of the battle controller, battle screen and their parts.
#include "battle/GameTypes.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerBattleCoreTypes(hv::Registry& registry) { (void)registry; }

}  // namespace game
