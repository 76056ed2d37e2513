// A short pulse of an object's scale: up to 1 + size x upSizeTime and back to 1, replayed on demand.
#pragma once

#include "platform/core/Behaviour.h"

namespace game {

class BounceEffect : public hv::Behaviour {
public:
    float time = 0;
    float _size = 5;
    float _upSizeTime = 0.2f;

    void update() override;
    // Plays the pulse again from the start.
    void resetAnim();

    // The scale of the pulse at a time since it began.
    static float scaleAt(float time, float size, float upSizeTime);

    static void reflect(hv::ClassBuilder<BounceEffect>& c);
};

}  // namespace game
