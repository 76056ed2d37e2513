// An object that hides itself 2 seconds after it is shown.
#pragma once

#include "platform/core/Behaviour.h"

namespace game {

class AutoActiveFalse : public hv::Behaviour {
public:
    static constexpr float kDelay = 2.0f;

    void onEnable() override;
    void SelfDisabled();

    static void reflect(hv::ClassBuilder<AutoActiveFalse>& c);
};

}  // namespace game
