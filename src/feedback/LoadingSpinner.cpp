#include "feedback/LoadingSpinner.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

namespace {

// A rate from scene data; anything faster than a few turns a second only flickers.
constexpr float kMaxDegreesPerSecond = 3600;

}  // namespace

float LoadingSpinner::angleAt(double seconds, float degreesPerSecond) {
    if (!std::isfinite(seconds) || !std::isfinite(degreesPerSecond)) return 0;
    const double rate = std::clamp(static_cast<double>(degreesPerSecond), -double{kMaxDegreesPerSecond},
                                   double{kMaxDegreesPerSecond});
    return static_cast<float>(std::fmod(seconds * rate, 360.0));
}

void LoadingSpinner::onEnable() {
    turn();
}

void LoadingSpinner::update() {
    turn();
}

void LoadingSpinner::turn() {
    // Clockwise on the screen is a negative turn about the axis that points out of it.
    const float degrees = angleAt(world().time().unscaledTime, degreesPerSecond);
    gameObject().setLocalRotation(hv::Quat::angleAxis(-degrees, hv::Vec3::forward()));
}

void LoadingSpinner::reflect(hv::ClassBuilder<LoadingSpinner>& c) {
    c.field("degreesPerSecond", &LoadingSpinner::degreesPerSecond);
}

}  // namespace game
