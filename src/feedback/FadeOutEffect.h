// Fades a text out over a time and hides it: red for damage texts (those with a "-"), light blue
// for the others.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace game {

class FadeOutEffect : public hv::Behaviour {
public:
    float time = 0;
    float _fadeTime = 1;
    bool isDamageText = true;

    static constexpr hv::Color kDamageColor{1, 0, 0, 1};
    static constexpr hv::Color kOtherColor{0, 0.5f, 1, 1};

    void update() override;

    static void reflect(hv::ClassBuilder<FadeOutEffect>& c);
};

}  // namespace game
