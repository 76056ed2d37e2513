// Registers the reflected classes of the hero roster and lobby components.
#include "battle/GameTypes.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerLobbyTypes(hv::Registry& registry) { (void)registry; }

}  // namespace game
