/*
 * Keeps a body's motion state and advances it one step at a time. Pushes gather in four sums, one
 * per ForceMode, until integrate turns them into a change of velocity, clears them and moves the
 * pose by the new velocity.
 */
#include "platform/physics/RigidBody.h"

#include <cmath>

namespace hv {

RigidBody::RigidBody(const BodyDesc& d)
    : position_(d.position),
      rotation_(d.rotation.normalized()),
      velocity_(d.velocity),
      angularVelocity_(d.angularVelocity),
      useGravity_(d.useGravity),
      isKinematic_(d.isKinematic),
      owner_(d.owner) {
    // These go through the setters for their clamping: a mass of 0 becomes kMinMass, so integrate
    // never divides by zero.
    setMass(d.mass);
    setDrag(d.drag);
    setAngularDrag(d.angularDrag);
}

void RigidBody::setKinematic(bool on) {
    isKinematic_ = on;
    // Drops pushes gathered while dynamic, so they cannot act if the body turns dynamic again
    // before a step.
    if (on) clearForces();
}

void RigidBody::addForce(Vec3 force, ForceMode mode) {
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            force_ += force;
            break;
        case ForceMode::Impulse:
            impulse_ += force;
            break;
        case ForceMode::Acceleration:
            acceleration_ += force;
            break;
        case ForceMode::VelocityChange:
            velocityChange_ += force;
            break;
    }
}

void RigidBody::clearForces() {
    force_ = impulse_ = acceleration_ = velocityChange_ = Vec3{};
}

bool RigidBody::integrate(float dt, Vec3 gravity) {
    if (isKinematic_) {
        clearForces();
        return false;
    }
    Vec3 accel = force_ / mass_ + acceleration_;
    if (useGravity_) accel += gravity;
    // Only forces and accelerations scale with dt: at mass 2 and dt 0.02, a Force of 10 adds 0.1
    // and an Impulse of 10 adds 5.
    velocity_ += accel * dt + impulse_ / mass_ + velocityChange_;
    clearForces();
    // This form cannot reverse the motion however large the drag: drag 50 at dt 0.02 halves the
    // velocity.
    velocity_ *= 1.0f / (1.0f + drag_ * dt);
    angularVelocity_ *= 1.0f / (1.0f + angularDrag_ * dt);

    bool moved = false;
    if (velocity_.sqrLength() > 0) {
        position_ += velocity_ * dt;
        moved = true;
    }
    float spin = angularVelocity_.length();
    if (spin > 0) {
        // The angular velocity is in world axes, so the step's turn multiplies from the left;
        // normalizing keeps rounding errors from building up.
        rotation_ = (Quat::angleAxis(spin * dt * kRad2Deg, angularVelocity_ / spin) * rotation_).normalized();
        moved = true;
    }
    return moved;
}

}  // namespace hv
