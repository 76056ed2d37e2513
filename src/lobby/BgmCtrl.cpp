/*
 * Applies the stored music volume once, in start(), to the sound player on the same object; a
 * later change of the preference is not followed here.
 */
#include "lobby/BgmCtrl.h"

#include "data/PrefKeys.h"
#include "lobby/LobbyText.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

void BgmCtrl::start() {
    audioSource = getComponent<hv::AudioSource>();
    backVol = storedVolume(pref::backVol.read(world().prefs()), pref::backVol.fallback);
    if (audioSource) audioSource->setVolume(backVol);
}

void BgmCtrl::reflect(hv::ClassBuilder<BgmCtrl>& c) {
    c.field("audioSource", &BgmCtrl::audioSource).field("backVol", &BgmCtrl::backVol);
}

}  // namespace game
