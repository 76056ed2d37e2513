/*
 * Holds the settings of the collision shapes and passes them to the world's physics, which keeps
 * the real volume. Attaching only registers the collider; the volume is made by a later sync, once
 * the object is active. Setters call changed(), which makes that sync look again.
 */
#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Registry.h"

namespace hv {

void Collider::changed() {
    // Without a world there is nobody to tell; the value is stored and read when the volume is
    // first made.
    if (hasWorld()) world().touchScene({});
}

void Collider::setEnabled(bool on) {
    if (enabled_ == on) return;
    // The dirty flag is not needed: the sync compares the active state with the one it last
    // placed.
    enabled_ = on;
    changed();
}

void Collider::onAttached() {
    if (Physics* p = Physics::of(world())) p->addCollider(*this);
}

void Collider::onDetached() {
    if (Physics* p = Physics::of(world())) p->removeCollider(*this);
}

VolumeDesc Collider::describe() const {
    Physics* p = Physics::of(world());
    if (p) return p->describe(*this);
    // Without physics just the shape and centre are filled in; the other fields keep their
    // defaults.
    VolumeDesc d;
    describeShape(d);
    d.center = center_;
    return d;
}

Vec3 Collider::closestPoint(Vec3 point) const {
    Physics* p = Physics::of(world());
    if (p && !volume_.isNull()) {
        // Brings the volume to its object's present pose first, or a move since the last sync
        // would be missed.
        p->syncPoseOf(*this);
        if (auto q = p->engine().closestPoint(volume_, point)) return *q;
    }
    return gameObject().transformPoint(center_);
}

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject().getComponentInParent<Rigidbody>();
}

void Collider::reflect(ClassBuilder<Collider>& c) {
    // Bound to the setters, not the fields, so that values set through reflection reach the
    // physics too.
    c.property("enabled", &Collider::enabled, &Collider::setEnabled)
        .property("isTrigger", &Collider::isTrigger, &Collider::setIsTrigger)
        .property("center", &Collider::center, &Collider::setCenter);
}

void SphereCollider::describeShape(VolumeDesc& d) const {
    d.kind = VolumeKind::Sphere;
    d.radius = radius_;
}
void SphereCollider::reflect(ClassBuilder<SphereCollider>& c) {
    c.property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
}

void CapsuleCollider::describeShape(VolumeDesc& d) const {
    d.kind = VolumeKind::Capsule;
    d.radius = radius_;
    d.height = height_;
    // Stays within 0 to 2, as the setter turns other values into 1.
    d.axis = direction_;
}
void CapsuleCollider::reflect(ClassBuilder<CapsuleCollider>& c) {
    c.property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius)
        .property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight)
        .property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
}

void BoxCollider::describeShape(VolumeDesc& d) const {
    d.kind = VolumeKind::Box;
    d.size = size_;
}
void BoxCollider::reflect(ClassBuilder<BoxCollider>& c) {
    c.property("size", &BoxCollider::size, &BoxCollider::setSize);
}

}  // namespace hv
