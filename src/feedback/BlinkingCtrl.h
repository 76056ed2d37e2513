// Blinks a text: shown half a second, hidden half a second, for a number of cycles, ending hidden.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace game {

class BlinkingCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> readText;
    int32_t count_end = 300;

    void start() override;
    hv::Routine Blink();

    static void reflect(hv::ClassBuilder<BlinkingCtrl>& c);
};

}  // namespace game
