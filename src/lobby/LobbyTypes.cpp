// Registers the reflected classes of the hero roster and lobby components.
#include "lobby/LobbyTypes.h"
#include "lobby/ChrDataDisplayCtrl.h"
#include "lobby/LobbyData.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerLobbyTypes(hv::Registry& registry) {
    registry.add<LobbyData, hv::Behaviour>("LobbyData");
    registry.add<ChrDataDisplayCtrl, hv::Behaviour>("ChrDataDisplayCtrl");
}

}  // namespace game
