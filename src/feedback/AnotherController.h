// Shows another object while this component is enabled and hides it when this one is disabled.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace game {

class AnotherController : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> anotherObj;

    void onEnable() override;
    void onDisable() override;

    static void reflect(hv::ClassBuilder<AnotherController>& c);
};

}  // namespace game
