// Removes its object 1.5 s after it first becomes active.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"

namespace game {

class DeleteObj : public hv::Behaviour {
public:
    static constexpr float kDelay = 1.5f;

    void start() override;

    static void reflect(hv::ClassBuilder<DeleteObj>& c);
};

}  // namespace game
