// Turns its object steadily about the object's own vertical axis.
#pragma once

#include "platform/core/Behaviour.h"

namespace game {

class Rotator : public hv::Behaviour {
public:
    float rotationSpeed = 60;  // degrees per second

    void update() override;

    static void reflect(hv::ClassBuilder<Rotator>& c);
};

}  // namespace game
