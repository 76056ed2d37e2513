// A battlefield pick-up that shortens the interval of the coming waves, then destroys itself.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"
#include "units/IItem.h"

namespace game {

class FasterCoolTime : public hv::Behaviour, public IItem {
public:
    float intensitiy = 0.8f;

    void Use(hv::GameObject& target) override;

    static void reflect(hv::ClassBuilder<FasterCoolTime>& c);
};

}  // namespace game
