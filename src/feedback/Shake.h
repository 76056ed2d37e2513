// Camera shake of the battle: drives the follow camera's noise gains, with a slight idle sway at rest
// and timed shakes asked for by the attack buttons, hits and explosions.
#pragma once

#include "platform/camera/FollowCamera.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace game {

class Shake : public hv::Behaviour {
public:
    float IdleAmplitude = 0.1f;
    float IdleFrequency = 1.0f;
    float DefaultShakeAmplitude = 0.5f;
    float DefaultShakeFrequency = 10.0f;
    hv::Vec3 _initialPosition;
    hv::Quat _initialRotation;
    // The follow camera carries its own noise gains, so both name the same camera.
    hv::Ref<hv::FollowCamera> _perlin;
    hv::Ref<hv::FollowCamera> _virtualCamera;

    void awake() override;
    void start() override;

    // Back to the idle sway.
    void CameraReset();
    void ShakeCamera(float duration);
    // Shakes are not queued: a later shake overwrites the gains at once, and the earlier one's
    // reset still runs when its own time is up.
    void ShakeCamera(float duration, float amplitude, float frequency);

    hv::Routine ShakeRoutine(float duration, float amplitude, float frequency);

    static void reflect(hv::ClassBuilder<Shake>& c);

private:
    // The camera may be created after this object in a scene; look again when it is needed.
    hv::FollowCamera* camera();
};

}  // namespace game
