#include "battle/GameTypes.h"

namespace game {

void registerGameTypes(hv::Registry& registry) {
    // Bases before the classes derived from them: feedback effects and units are used by the battle.
    registerFeedbackTypes(registry);
    registerUnitTypes(registry);
    registerLobbyTypes(registry);
    registerBattleCoreTypes(registry);
    registerCommanderTypes(registry);
}

}  // namespace game
