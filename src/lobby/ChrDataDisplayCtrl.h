// The hero panel's four stat bars: every frame each bar shows the number written in its text.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace game {

class ChrDataDisplayCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Slider> slider_attack;
    hv::Ref<hv::Slider> slider_health;
    hv::Ref<hv::Slider> slider_magic;
    hv::Ref<hv::Slider> slider_speed;
    hv::Ref<hv::Text> attack_text;
    hv::Ref<hv::Text> health_text;
    hv::Ref<hv::Text> magic_text;
    hv::Ref<hv::Text> speed_text;

    // A text that is not a decimal integer (empty, a word, out of the int32 range) leaves its bar
    // where it was; the other bars still follow their texts.
    void update() override;

    // A decimal integer with an optional sign, blanks allowed around it.
    static std::optional<int32_t> parseDecimal(std::string_view text);

    static void reflect(hv::ClassBuilder<ChrDataDisplayCtrl>& c);
};

}  // namespace game
