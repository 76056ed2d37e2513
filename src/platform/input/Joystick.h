// The on-screen joystick: two axes, each in -1..1, read by the commander's controls. The console's
// `axis` feeds it now; keyboard, mouse and gamepad input will feed it the same way.
#pragma once

#include "platform/core/Behaviour.h"

namespace hv {

class Joystick : public Behaviour {
public:
    static constexpr const char* kTag = "Joystick";

    float horizontal() const { return horizontal_; }
    float vertical() const { return vertical_; }
    // Each axis is clamped to -1..1 (a value that is not a number reads as 0).
    void setAxes(float horizontal, float vertical);
    void setHorizontal(float h) { setAxes(h, vertical_); }
    void setVertical(float v) { setAxes(horizontal_, v); }

    // Lifting the thumb: a joystick that is hidden or disabled reads 0 on both axes.
    void onDisable() override { setAxes(0, 0); }

    static void reflect(ClassBuilder<Joystick>& c);

private:
    float horizontal_ = 0;
    float vertical_ = 0;
};

}  // namespace hv
