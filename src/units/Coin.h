// A battlefield pick-up that pays a random handful of gold into the battle's purse, then destroys itself.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"
#include "units/IItem.h"

namespace game {

class Coin : public hv::Behaviour, public IItem {
public:
    int32_t gold = 500;

    void Use(hv::GameObject& target) override;

    static void reflect(hv::ClassBuilder<Coin>& c);
};

}  // namespace game
