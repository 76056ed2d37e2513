/*
 * Keeps the value in line with the bounds and the whole-number setting by passing every write
 * through clampValue(). The public setters end in setValue(), which notifies when the stored value
 * moves, while the quiet ones registered for reflection clamp without notifying.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/reflect/Registry.h"

namespace hv {

float Slider::clampValue(float v) const {
    // NaN would fail both comparisons below and be stored as it is.
    if (std::isnan(v)) v = minValue_;
    // Below the minimum wins over above the maximum, so an inverted range reads as its minimum.
    float out = v < minValue_ ? minValue_ : (v > maxValue_ ? maxValue_ : v);
    if (wholeNumbers_) out = std::nearbyint(out);
    return out;
}

void Slider::setValue(float v) {
    const float next = clampValue(v);
    // Compared after clamping, so pushing further past a bound the value already sits on notifies
    // nobody.
    if (next == value_) return;
    value_ = next;
    fireBindings(*this, "onValueChanged", onValueChanged, Value(value_));
    valueChanged(value_);
}

// The value is set again to fit the new bound: raising the minimum from 0 to 5 with the value at 3
// moves it to 5 and notifies.
void Slider::setMinValue(float v) {
    minValue_ = v;
    setValue(value_);
}

void Slider::setMaxValue(float v) {
    maxValue_ = v;
    setValue(value_);
}

void Slider::setWholeNumbers(bool on) {
    wholeNumbers_ = on;
    setValue(value_);
}

void Slider::setMinValueQuiet(float v) {
    minValue_ = v;
    value_ = clampValue(value_);
}

void Slider::setMaxValueQuiet(float v) {
    maxValue_ = v;
    value_ = clampValue(value_);
}

void Slider::setWholeNumbersQuiet(bool on) {
    wholeNumbers_ = on;
    value_ = clampValue(value_);
}

float Slider::normalizedValue() const {
    const float range = maxValue_ - minValue_;
    // An inverted range also gives 0, and the test avoids dividing by zero.
    return range > 0 ? (value_ - minValue_) / range : 0.0f;
}

void Slider::setNormalizedValue(float f) {
    setValue(minValue_ + (maxValue_ - minValue_) * f);
}

Selectable::Refusal Slider::playerSet(float v) {
    const Refusal r = refusal();
    if (r != Refusal::None) return r;
    setValue(v);
    return Refusal::None;
}

// normalizedValue has no setter here, so only `value` restores the position.
void Slider::reflect(ClassBuilder<Slider>& c) {
    // Declared so that a copy sets the range before the value.
    c.property("minValue", &Slider::minValue, &Slider::setMinValueQuiet)
        .property("maxValue", &Slider::maxValue, &Slider::setMaxValueQuiet)
        .property("wholeNumbers", &Slider::wholeNumbers, &Slider::setWholeNumbersQuiet)
        .property("value", &Slider::value, &Slider::setValueWithoutNotify)
        .property("normalizedValue", &Slider::normalizedValue)
        .field("onValueChanged", &Slider::onValueChanged);
}

}  // namespace hv
