/*
 * Connects a scene component to its body in the physics engine. The component stores its own
 * settings and passes each change on when a body exists, so setters also work before there is one.
 * Attaching and detaching register it with the world's Physics, if it has one; body_ is not
 * assigned here but by that friend class.
 */
#include "platform/physics/RigidbodyComponent.h"

#include "platform/physics/Physics.h"
#include "platform/reflect/Registry.h"

namespace hv {

void Rigidbody::onAttached() {
    if (Physics* p = Physics::of(world())) p->addBody(*this);
}

void Rigidbody::onDetached() {
    if (Physics* p = Physics::of(world())) p->removeBody(*this);
}

// Looks the body up on every call instead of keeping a pointer. The result is null without a
// Physics, before a body is made or once the id is invalid, so callers must check it.
RigidBody* Rigidbody::state() const {
    Physics* p = Physics::of(world());
    return p && !body_.isNull() ? p->engine().body(body_) : nullptr;
}

void Rigidbody::setMass(float m) {
    // Clamped here too, so a mass of 0 reads back as kMinMass even before a body exists.
    mass_ = m < RigidBody::kMinMass ? RigidBody::kMinMass : m;
    if (RigidBody* s = state()) s->setMass(mass_);
}
void Rigidbody::setDrag(float d) {
    drag_ = d < 0 ? 0 : d;
    if (RigidBody* s = state()) s->setDrag(drag_);
}
void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    if (RigidBody* s = state()) s->setUseGravity(on);
}
void Rigidbody::setIsKinematic(bool on) {
    isKinematic_ = on;
    if (RigidBody* s = state()) s->setKinematic(on);
}
Vec3 Rigidbody::velocity() const {
    RigidBody* s = state();
    // Steps change the engine's velocity without updating pendingVelocity_, so the stored value
    // answers only while there is no body.
    return s ? s->velocity() : pendingVelocity_;
}
void Rigidbody::setVelocity(Vec3 v) {
    pendingVelocity_ = v;
    if (RigidBody* s = state()) s->setVelocity(v);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    Physics* p = Physics::of(world());
    if (!p) return;
    // Unlike velocity, a force has no pending copy here, so a sync is tried first to obtain a
    // body; if there is still none, the push is dropped.
    if (body_.isNull()) p->syncScene();
    if (!body_.isNull()) p->engine().addForce(body_, force, mode);
}

void Rigidbody::addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    Physics* p = Physics::of(world());
    if (!p) return;
    // The push depends on where the body's volumes are, so the sync has to come before it.
    p->syncIfStale();
    if (!body_.isNull()) p->engine().addExplosionForce(body_, force, center, radius, upwardsModifier, mode);
}

void Rigidbody::reflect(ClassBuilder<Rigidbody>& c) {
    // AddForce takes its mode as an integer in ForceMode's order: 0 is Force, 1 Impulse, 2
    // Acceleration, 3 VelocityChange.
    c.property("mass", &Rigidbody::mass, &Rigidbody::setMass)
        .property("drag", &Rigidbody::drag, &Rigidbody::setDrag)
        .property("useGravity", &Rigidbody::useGravity, &Rigidbody::setUseGravity)
        .property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::setIsKinematic)
        .property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity)
        .method("AddForce", &Rigidbody::addForceByMode);
}

}  // namespace hv
