// Marks a boss object of a single-player battle with the stage from which it takes part; the
// spawner reads it when the battle starts.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"

namespace game {

class SinglePlayShowNum : public hv::Behaviour {
public:
    int32_t showWhenStageNumberIs = 0;

    static void reflect(hv::ClassBuilder<SinglePlayShowNum>& c);
};

}  // namespace game
