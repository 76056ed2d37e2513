// A battlefield pick-up that heals the commander that takes it, then destroys itself.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"
#include "units/IItem.h"

namespace game {

class Item_Health : public hv::Behaviour, public IItem {
public:
    float health = 50;

    void Use(hv::GameObject& target) override;

    static void reflect(hv::ClassBuilder<Item_Health>& c);
};

}  // namespace game
