/*
 * Property writes, direct calls and disabling all end in setAxes, which bounds both values before
 * storing them.
 */
#include "platform/input/Joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/reflect/Registry.h"

namespace hv {

namespace {

float axisValue(float v) {
    // NaN is tested first because std::clamp would let it through; 2.5 gives 1.
    return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

void Joystick::setAxes(float horizontal, float vertical) {
    horizontal_ = axisValue(horizontal);
    vertical_ = axisValue(vertical);
}

void Joystick::reflect(ClassBuilder<Joystick>& c) {
    c.property("Horizontal", &Joystick::horizontal, &Joystick::setHorizontal)
        .property("Vertical", &Joystick::vertical, &Joystick::setVertical)
        .method("SetAxes", &Joystick::setAxes);
}

}  // namespace hv
