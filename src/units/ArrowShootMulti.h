// The launcher on an archer's weapon object: 0.3 s after the weapon is switched on it shoots one
// arrow, or three for a special shot, each from its own small offset, on its archer's side.
#pragma once

#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/reflect/Registry.h"

namespace game {

class ArrowShootMulti : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> archerObj;
    bool isSpecial = false;

    static constexpr float kShootDelay = 0.3f;
    static constexpr float kArrowDamage = 25;
    static constexpr int32_t kSpecialArrows = 3;
    static constexpr float kMinOffset = 0.98f;
    static constexpr float kMaxOffset = 1.02f;

    void Shoot();

    void onEnable() override;

    static void reflect(hv::ClassBuilder<ArrowShootMulti>& c);
};

}  // namespace game
