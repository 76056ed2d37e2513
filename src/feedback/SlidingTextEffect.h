// The rising floating number of the battle screen. It climbs by a fixed amount plus the frame's
// duration every frame, so it rises faster at higher frame rates.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace game {

class SlidingTextEffect : public hv::Behaviour {
public:
    hv::Vec3 dir;
    hv::Ref<hv::Text> moving_text;
    float moveSpeed = 0;
    float destroyTime = 0;
    hv::Vec3 vector;

    void onEnable() override;
    void update() override;

    static void reflect(hv::ClassBuilder<SlidingTextEffect>& c);
};

}  // namespace game
