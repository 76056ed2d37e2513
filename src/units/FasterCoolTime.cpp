#include "units/FasterCoolTime.h"

#include "battle/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace game {

void FasterCoolTime::Use(hv::GameObject& /*target*/) {
    // Read when the next wave schedule starts; the one already running keeps its interval.
    if (hv::Ref<GameManager> gm = GameManager::instance(world()))
        gm->delta_Make_Enemy_interval_Time *= intensitiy;
    world().destroy(&gameObject());
}

void FasterCoolTime::reflect(hv::ClassBuilder<FasterCoolTime>& c) {
    c.field("intensitiy", &FasterCoolTime::intensitiy);
}

}  // namespace game
