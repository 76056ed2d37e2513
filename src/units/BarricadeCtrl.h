// The barricade's build-up: from 100 its bar fills one point every 0.1 s to 300 while the see-through
// previews stand; then the finished barricade shows and the previews go.
#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Slider.h"

namespace game {

class BarricadeCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> originalBarricade;
    hv::Ref<hv::Slider> healthSlider;
    // The two see-through previews.
    std::vector<hv::Ref<hv::GameObject>> alphaViewObjects;
    // Set on a barricade template that starts its build-up when it comes to life.
    bool buildUpOnStart = false;

    static constexpr float kStartValue = 100;
    static constexpr float kFinishedValue = 300;
    static constexpr float kStepSeconds = 0.1f;

    hv::Routine ChangeAlpha_Barricade();

    void onEnable() override;
    void start() override;

    static void reflect(hv::ClassBuilder<BarricadeCtrl>& c);
};

}  // namespace game
