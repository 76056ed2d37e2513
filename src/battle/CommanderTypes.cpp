// Registers the reflected classes of the commander controls and attack.
#include "battle/GameTypes.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerCommanderTypes(hv::Registry& registry) { (void)registry; }

}  // namespace game
