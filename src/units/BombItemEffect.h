// The bomb item's object: it counts down over itself (3, 2, 1, 0 by default) and then sets off its
// bomb, showing the big explosion with a camera shake and the item's explosion sound.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/reflect/Registry.h"

namespace game {

class BombItemEffect : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> bigExplosionEffect;
    int32_t countdownTime = 3;

    // A longer countdown from the template data is cut to this.
    static constexpr int32_t kMaxCountdown = 60;
    static constexpr float kShakeDuration = 0.35f;
    static constexpr float kShakeAmplitude = 1.5f;
    static constexpr float kShakeFrequency = 10;

    void StartBombRealEffect();
    void CountDown();

    void awake() override;
    void onEnable() override;

    static void reflect(hv::ClassBuilder<BombItemEffect>& c);
};

}  // namespace game
