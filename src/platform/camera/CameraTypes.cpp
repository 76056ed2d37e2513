/*
 * Makes FollowCamera known to the registry as a kind of Behaviour.
 */
#include "platform/camera/CameraTypes.h"

#include "platform/camera/FollowCamera.h"
#include "platform/reflect/Registry.h"

namespace hv {

void registerCameraTypes(Registry& r) {
    r.add<FollowCamera, Behaviour>("FollowCamera");
}

}  // namespace hv
