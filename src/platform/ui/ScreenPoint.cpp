/*
 * Turns a world position into the camera's frame and scales it by focal length over depth, using
 * the active camera's view or the defaults of CameraView.
 */
#include "platform/ui/ScreenPoint.h"

#include <cmath>

#include "platform/camera/FollowCamera.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"

namespace hv {

Vec3 projectToScreen(const CameraView& view, Vec3 worldPosition) {
    const Vec3 local = view.rotation.inverse() * (worldPosition - view.position);
    // Keeps the division finite for points level with the camera, without changing their side. The
    // returned z is the unadjusted depth.
    constexpr float kNear = 1e-6f;
    const float depth = std::fabs(local.z) < kNear ? (local.z < 0 ? -kNear : kNear) : local.z;
    // At 60 degrees this is 540 / tan(30°), about 935, so a point 1 to the right at depth 10 lands
    // about 93.5 pixels right of centre.
    const float focal = Canvas::kReferenceHeight * 0.5f / std::tan(view.fieldOfView * kDeg2Rad * 0.5f);
    return {Canvas::kReferenceWidth * 0.5f + local.x * focal / depth,
            Canvas::kReferenceHeight * 0.5f + local.y * focal / depth, local.z};
}

CameraView activeCameraView(const World& world) {
    CameraView view;
    if (const FollowCamera* cam = FollowCamera::active(world)) {
        view.position = cam->gameObject().position();
        view.rotation = cam->gameObject().rotation();
        view.fieldOfView = cam->fieldOfView();
    }
    return view;
}

Vec3 worldToScreenPoint(const World& world, Vec3 worldPosition) {
    return projectToScreen(activeCameraView(world), worldPosition);
}

}  // namespace hv
