// A bar with a value between a minimum and a maximum, optionally in whole numbers. Changing the
// value (or a bound that moves it) from code or by the player runs the change bindings and
// listeners with the new value; scene data, copies and the console's `set` write it quietly.
#pragma once

#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/UiBinding.h"
#include "platform/ui/UiListeners.h"

namespace hv {

class Slider : public Selectable {
public:
    std::vector<UiBinding> onValueChanged;
    UiListeners<float> valueChanged;

    float value() const { return value_; }
    // Clamped to the range, rounded to the nearest whole number (ties to even) when asked for;
    // notifies when the stored value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v) { value_ = clampValue(v); }
    float minValue() const { return minValue_; }
    void setMinValue(float v);
    float maxValue() const { return maxValue_; }
    void setMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void setWholeNumbers(bool on);
    // The value as a fraction of the range (0 when the range is empty).
    float normalizedValue() const;
    void setNormalizedValue(float f);

    // The player drags the bar to `v`.
    Refusal playerSet(float v);

    float clampValue(float v) const;

    static void reflect(ClassBuilder<Slider>& c);

private:
    void setMinValueQuiet(float v);
    void setMaxValueQuiet(float v);
    void setWholeNumbersQuiet(bool on);

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
};

}  // namespace hv
