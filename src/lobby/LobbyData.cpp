/*
 * Makes the two base values reachable by name through the reflection registry.
 */
#include "lobby/LobbyData.h"

#include "platform/reflect/Registry.h"

namespace game {

void LobbyData::reflect(hv::ClassBuilder<LobbyData>& c) {
    c.field("healthData", &LobbyData::healthData).field("speedData", &LobbyData::speedData);
}

}  // namespace game
