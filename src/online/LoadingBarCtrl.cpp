/*
 * Drives a slider and a text from one running count of seconds: enabling the component finds the
 * slider on its own object and starts a coroutine that advances and shows the count.
 */
#include "online/LoadingBarCtrl.h"

#include <algorithm>
#include <string>

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace game {

namespace {
// Seconds at the end of the count and also the slider's maximum, so the slider takes the count
// unscaled.
constexpr float kFull = 3.0f;
constexpr float kStep = 0.1f;
}  // namespace

std::string LoadingBarCtrl::percentText(float seconds) {
    // Sums of tenths fall just short of some tenths of the bar, so 80 % shows as 79.
    const float percent = seconds / kFull * 100.0f;
    return "Loading..." + std::to_string(static_cast<int32_t>(percent)) + "%";
}

void LoadingBarCtrl::onEnable() {
    slider = hv::Ref<hv::Slider>(gameObject().getComponent<hv::Slider>());
    if (slider) {
        slider->setMaxValue(kFull);
        slider->setValue(0);
    }
    startCoroutine(LoadingBar());
}

hv::Routine LoadingBarCtrl::LoadingBar() {
    while (startTime <= kFull) {
        // The clamp stops the count at exactly 3.0, where the loop condition still holds, so the
        // coroutine goes on showing 100%.
        startTime = std::min(startTime + kStep, kFull);
        if (slider) slider->setValue(startTime);
        if (textpercentile) textpercentile->setText(percentText(startTime));
        co_await hv::wait::seconds(kStep);
    }
}

void LoadingBarCtrl::reflect(hv::ClassBuilder<LoadingBarCtrl>& c) {
    c.field("slider", &LoadingBarCtrl::slider)
        .field("startTime", &LoadingBarCtrl::startTime)
        .field("textpercentile", &LoadingBarCtrl::textpercentile);
}

}  // namespace game
