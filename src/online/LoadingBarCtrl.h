// The loading bar: counts from 0 to 100 percent in a little over three seconds in steps of a tenth
// of a second, and then keeps showing 100 percent. Its count survives a disable, so a bar enabled
// again is full at once.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class Slider;
class Text;
}  // namespace hv

namespace game {

class LoadingBarCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Slider> slider;
    float startTime = 0;
    hv::Ref<hv::Text> textpercentile;

    void onEnable() override;
    hv::Routine LoadingBar();

    // The text shown for a count of `seconds` of the bar's three (single-precision arithmetic).
    static std::string percentText(float seconds);

    static void reflect(hv::ClassBuilder<LoadingBarCtrl>& c);
};

}  // namespace game
