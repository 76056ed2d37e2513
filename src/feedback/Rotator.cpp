#include "feedback/Rotator.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

void Rotator::update() {
    hv::GameObject& o = gameObject();
    // About the object's own up axis: the turn is applied on the local side of its rotation.
    o.setLocalRotation(o.localRotation() *
                       hv::Quat::angleAxis(rotationSpeed * world().time().deltaTime, hv::Vec3::up()));
}

void Rotator::reflect(hv::ClassBuilder<Rotator>& c) {
    c.field("rotationSpeed", &Rotator::rotationSpeed);
}

}  // namespace game
