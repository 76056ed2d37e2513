/*
 * Chooses the camera's target once, as each hero starts. Several heroes may run this, and those
 * that are not the player's own leave the camera untouched.
 */
#include "battle/CameraSetup.h"

#include "battle/AttackContext.h"
#include "data/PrefKeys.h"
#include "platform/camera/FollowCamera.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

void CameraSetup::start() {
    hv::GameObject& hero = gameObject();
    bool follow = false;
    if (pref::IsSinglePlay.read(world().prefs())) {
        const std::string heroId = pref::Selected_PlayerCharacter_Name.read(world().prefs());
        // An empty id is ruled out first, because find would report an empty text in every name
        // and any hero would take the camera.
        follow = !heroId.empty() && hero.name().find(heroId) != std::string::npos;
    } else {
        follow = commander::isOwnCommander(hero);
    }
    if (!follow) return;
    if (auto* camera = world().findObjectOfType<hv::FollowCamera>()) {
        camera->follow = &hero;
        camera->lookAt = &hero;
    }
}

void CameraSetup::reflect(hv::ClassBuilder<CameraSetup>&) {}

}  // namespace game
