// Where a world position appears on the 1920 x 1080 reference screen, seen through the active
// follow camera with a plain perspective projection: x right and y up from the bottom-left corner
// in canvas pixels, z the distance in front of the camera (negative behind it, where x and y mean
// nothing). Objects under an overlay canvas placed at such a point show over that world position.
#pragma once

#include "platform/core/Math.h"

namespace hv {

class World;

struct CameraView {
    Vec3 position;
    Quat rotation;
    float fieldOfView = 60;  // vertical, degrees
};

Vec3 projectToScreen(const CameraView& view, Vec3 worldPosition);

// The active follow camera's view; with none, a view from the origin along +Z with a 60 degree
// field of view.
CameraView activeCameraView(const World& world);

Vec3 worldToScreenPoint(const World& world, Vec3 worldPosition);

}  // namespace hv
