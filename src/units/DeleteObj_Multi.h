// Removes its object 0.2 s after it first becomes active; online only the owning device removes it,
// from every device.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"

namespace game {

class DeleteObj_Multi : public hv::Behaviour {
public:
    static constexpr float kDelay = 0.2f;

    void start() override;
    void Delete();

    static void reflect(hv::ClassBuilder<DeleteObj_Multi>& c);
};

}  // namespace game
