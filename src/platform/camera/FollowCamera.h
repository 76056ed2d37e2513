// The battle camera: it stands at its follow target plus an offset and turns to look at its look-at
// target, after every per-frame step, with a field of view and the gains of its shaking noise
// (amplitude and frequency). The noise is the renderer's to draw; it never moves the camera's pose,
// so screen points of world positions stay steady while it shakes.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hv {

class World;

class FollowCamera : public Behaviour {
public:
    Ref<GameObject> follow;
    Ref<GameObject> lookAt;
    Vec3 followOffset{0, 10, -10};

    float fieldOfView() const { return fieldOfView_; }
    // Vertical, in degrees; kept within 1..179.
    void setFieldOfView(float degrees);
    float amplitudeGain() const { return amplitudeGain_; }
    void setAmplitudeGain(float g) { amplitudeGain_ = g; }
    float frequencyGain() const { return frequencyGain_; }
    void setFrequencyGain(float g) { frequencyGain_ = g; }

    // Moves to the follow target and turns to the look-at target now.
    void updatePose();

    // The camera the screen is seen through: the first enabled follow camera on a shown object, in
    // creation order; null when there is none.
    static FollowCamera* active(const World& world);

    void start() override { updatePose(); }
    void lateUpdate() override { updatePose(); }

    static void reflect(ClassBuilder<FollowCamera>& c);

private:
    float fieldOfView_ = 60;
    float amplitudeGain_ = 0;
    float frequencyGain_ = 0;
};

}  // namespace hv
