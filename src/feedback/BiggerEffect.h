// A label that grows steadily and hides itself after a while; it starts small again when shown.
#pragma once

#include "platform/core/Behaviour.h"

namespace game {

class BiggerEffect : public hv::Behaviour {
public:
    float time = 0;
    float optionTime = 2.5f;

    void update() override;
    void onDisable() override;
    void resetAnim();

    static void reflect(hv::ClassBuilder<BiggerEffect>& c);
};

}  // namespace game
