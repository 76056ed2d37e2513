#include "app/StartScene.h"

#include "data/PrefKeys.h"
#include "platform/core/World.h"
#include "rules/GameNames.h"

namespace hv::app {

bool loadStartScene(World& world, const StartChoice& choice) {
    // The game opens on the lobby; a stage or hero on the command line opens that battle directly.
    if (!choice.stage && choice.hero.empty()) return world.loadSceneNow(game::scene::Lobby);
    Preferences& prefs = world.prefs();
    game::pref::IsSinglePlay.write(prefs, true);
    if (choice.stage) game::pref::PlayingStageNo.write(prefs, *choice.stage);
    if (!choice.hero.empty()) game::pref::Selected_PlayerCharacter_Name.write(prefs, choice.hero);
    const int32_t stage = game::pref::PlayingStageNo.read(prefs);
    return world.loadSceneNow(game::scene::stage(stage));
}

}  // namespace hv::app
