/*
 * The slider is the progress counter as well as the display: enabling resets it, and the coroutine
 * raises it until the finished value ends the loop. From 100 to 300 there are 200 steps of 0.1 s,
 * so building takes at least 20 seconds.
 */
#include "units/BarricadeCtrl.h"

#include "platform/core/World.h"

namespace game {

void BarricadeCtrl::onEnable() {
    if (originalBarricade) originalBarricade->setActive(false);
    if (!healthSlider) return;
    // A bar that cannot reach the finished value would keep the barricade building for ever.
    if (healthSlider->maxValue() < kFinishedValue) healthSlider->setMaxValue(kFinishedValue);
    healthSlider->setValue(kStartValue);
}

void BarricadeCtrl::start() {
    if (buildUpOnStart) startCoroutine("ChangeAlpha_Barricade");
}

hv::Routine BarricadeCtrl::ChangeAlpha_Barricade() {
    // The slider is tested again after each wait, as it can go away meanwhile. Without one the
    // loop ends and the finished barricade shows at once.
    while (healthSlider && healthSlider->value() < kFinishedValue) {
        healthSlider->setValue(healthSlider->value() + 1);
        co_await hv::wait::seconds(kStepSeconds);
    }
    if (originalBarricade) originalBarricade->setActive(true);
    for (const hv::Ref<hv::GameObject>& preview : alphaViewObjects)
        if (preview) preview->setActive(false);
}

void BarricadeCtrl::reflect(hv::ClassBuilder<BarricadeCtrl>& c) {
    c.field("originalBarricade", &BarricadeCtrl::originalBarricade)
        .field("healthSlider", &BarricadeCtrl::healthSlider)
        .field("alphaViewObjects", &BarricadeCtrl::alphaViewObjects)
        .field("buildUpOnStart", &BarricadeCtrl::buildUpOnStart)
        .method("ChangeAlpha_Barricade", &BarricadeCtrl::ChangeAlpha_Barricade);
}

}  // namespace game
