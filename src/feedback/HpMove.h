// Keeps a health bar beside its owner without turning with it, and removes the bar once the owner
// is gone.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace game {

class HpMove : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> player;
    hv::Ref<hv::GameObject> hpTransform;
    hv::Quat originalRotation;

    static constexpr hv::Vec3 kOffset{-0.6f, 0.3f, -0.6f};

    void start() override;
    void lateUpdate() override;

    static void reflect(hv::ClassBuilder<HpMove>& c);

private:
    hv::Vec3 originalEuler() const { return originalRotation.eulerAngles(); }
};

}  // namespace game
