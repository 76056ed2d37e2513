#include "units/FasterCoolTime.h"

#include <algorithm>
#include <cmath>

#include "battle/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace game {

namespace {
// The strength comes from the scene: the pick-up shortens the coming waves, to a tenth at most, and never
// below one second apart (a wave every frame would flood the field).
constexpr float kStrongest = 0.1f;
constexpr float kShortestInterval = 1.0f;
}  // namespace

void FasterCoolTime::Use(hv::GameObject& /*target*/) {
    // Read when the next wave schedule starts; the one already running keeps its interval.
    if (hv::Ref<GameManager> gm = GameManager::instance(world())) {
        const float factor = std::isfinite(intensitiy) ? std::clamp(intensitiy, kStrongest, 1.0f) : 1.0f;
        float& interval = gm->delta_Make_Enemy_interval_Time;
        interval = std::max(std::min(interval, kShortestInterval), interval * factor);
    }
    world().destroy(&gameObject());
}

void FasterCoolTime::reflect(hv::ClassBuilder<FasterCoolTime>& c) {
    c.field("intensitiy", &FasterCoolTime::intensitiy);
}

}  // namespace game
