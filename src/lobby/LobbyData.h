// The lobby model's base values of a hero: the health and speed the hero panel starts from.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"

namespace game {

class LobbyData : public hv::Behaviour {
public:
    int32_t healthData = 0;
    float speedData = 0;

    static void reflect(hv::ClassBuilder<LobbyData>& c);
};

}  // namespace game
