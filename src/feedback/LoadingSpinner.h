// A loading indicator that turns in the plane of the screen, clockwise, at a steady rate of real
// time: its angle is read from the world's clock, so it turns while the game is paused and a frame
// at a given time always shows the same angle.
#pragma once

#include "platform/core/Behaviour.h"

namespace game {

class LoadingSpinner : public hv::Behaviour {
public:
    float degreesPerSecond = 300;

    void onEnable() override;
    void update() override;

    // The turn, in degrees clockwise from rest, `seconds` of real time after the clock began.
    static float angleAt(double seconds, float degreesPerSecond);

    static void reflect(hv::ClassBuilder<LoadingSpinner>& c);

private:
    void turn();
};

}  // namespace game
