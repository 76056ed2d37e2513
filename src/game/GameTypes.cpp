#include "game/GameTypes.h"

#include <cstdio>

#include "battle/BattleTypes.h"
#include "data/DataTypes.h"
#include "feedback/FeedbackTypes.h"
#include "lobby/LobbyTypes.h"
#include "online/OnlineTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/reflect/Registry.h"
#include "units/UnitTypes.h"

namespace game {

void registerGameTypes(hv::Registry& registry) {
    // Bases before the classes derived from them: feedback effects and units are used by the battle.
    registerFeedbackTypes(registry);
    registerUnitTypes(registry);
    registerLobbyTypes(registry);
    registerOnlineTypes(registry);
    registerBattleCoreTypes(registry);
    registerCommanderTypes(registry);
}

const hv::Registry& gameRegistry() {
    static const hv::Registry* registry = [] {
        auto* r = new hv::Registry();
        hv::registerPlatformTypes(*r);
        registerDataTypes(*r);
        registerGameTypes(*r);
        // A dangling class is a programming error of this build; say it loudly but keep going.
        std::string problems = r->finalize();
        if (!problems.empty()) std::fprintf(stderr, "halvicor: reflection registry: %s", problems.c_str());
        return r;
    }();
    return *registry;
}

}  // namespace game
