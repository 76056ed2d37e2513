/*
 * Returns the id the login stored last, or an empty string without the key.
 */
#include "online/LoginIdentity.h"

#include "data/PrefKeys.h"
#include "platform/core/World.h"

namespace game {

std::string loginEmail(hv::World& world) {
    const hv::Preferences& prefs = world.prefs();
    if (!prefs.hasKey(pref::key::ID)) return {};
    return pref::ID.read(prefs);
}

}  // namespace game
