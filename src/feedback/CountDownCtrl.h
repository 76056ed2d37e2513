// A seconds countdown on a text, from one below its start value down to 0.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace game {

class CountDownCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Text> countDown_text;
    int32_t countDownTime = 15;

    void start() override;
    // One tick of the countdown (a repeating call every second).
    void CountDownTimer();

    static void reflect(hv::ClassBuilder<CountDownCtrl>& c);
};

}  // namespace game
