/*
 * Computes the camera's pose afresh from its targets on each update, without smoothing. Either
 * target may be missing, and then that half of the pose stays as it was. A separate scan of the
 * scene's objects picks the camera in use.
 */
#include "platform/camera/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

void FollowCamera::setFieldOfView(float degrees) {
    fieldOfView_ = std::isnan(degrees) ? 60.0f : std::clamp(degrees, 1.0f, 179.0f);
}

void FollowCamera::updatePose() {
    GameObject& self = gameObject();
    // Moved first, because the direction below is measured from the new position.
    if (GameObject* target = follow.get()) self.setPosition(target->position() + followOffset);
    if (GameObject* target = lookAt.get()) {
        const Vec3 towards = target->position() - self.position();
        // Within about 0.00001 units of the target there is no usable direction, so the old
        // rotation stays.
        if (towards.sqrLength() > 1e-10f) self.setRotation(Quat::lookRotation(towards));
    }
}

FollowCamera* FollowCamera::active(const World& world) {
    FollowCamera* found = nullptr;
    world.forEachSceneObject([&](GameObject& o) {
        // The walk over the objects is not cut short; once a camera is found, the remaining
        // objects are skipped here.
        if (found || !o.activeInHierarchy()) return;
        for (auto& component : o.components())
            if (auto* c = dynamic_cast<FollowCamera*>(component.get()); c && c->enabled()) {
                found = c;
                return;
            }
    });
    return found;
}

void FollowCamera::reflect(ClassBuilder<FollowCamera>& c) {
    c.field("follow", &FollowCamera::follow)
        .field("lookAt", &FollowCamera::lookAt)
        .field("followOffset", &FollowCamera::followOffset)
        .property("fieldOfView", &FollowCamera::fieldOfView, &FollowCamera::setFieldOfView)
        .property("amplitudeGain", &FollowCamera::amplitudeGain, &FollowCamera::setAmplitudeGain)
        .property("frequencyGain", &FollowCamera::frequencyGain, &FollowCamera::setFrequencyGain)
        .method("UpdatePose", &FollowCamera::updatePose);
}

}  // namespace hv
