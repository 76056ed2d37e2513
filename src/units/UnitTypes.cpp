// Registers the reflected classes of the health model and battlefield pick-ups.
#include "battle/GameTypes.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerUnitTypes(hv::Registry& registry) { (void)registry; }

}  // namespace game
