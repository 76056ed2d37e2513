// A rigid body moved by the physics world: velocity, mass, drag, gravity and accumulated forces,
// integrated with semi-implicit Euler at each fixed step. Volumes attached to it move with it.
// Its pose is set through PhysicsWorld::setBodyPose so that attached volumes follow.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"
#include "platform/core/Value.h"

namespace hv {

// How addForce reads its vector: Force is a force over the step (F / m * dt), Impulse a momentary
// push (F / m), Acceleration ignores mass (a * dt), VelocityChange is added as it is.
enum class ForceMode : uint8_t { Force, Impulse, Acceleration, VelocityChange };

struct BodyDesc {
    Vec3 position;
    Quat rotation;
    Vec3 velocity;
    Vec3 angularVelocity;  // radians per second, world axes
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    ObjectId owner;
};

class RigidBody {
public:
    static constexpr float kMinMass = 1e-7f;

    RigidBody() = default;
    explicit RigidBody(const BodyDesc& desc);

    Vec3 position() const { return position_; }
    Quat rotation() const { return rotation_; }
    Vec3 velocity() const { return velocity_; }
    void setVelocity(Vec3 v) { velocity_ = v; }
    Vec3 angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(Vec3 w) { angularVelocity_ = w; }
    float mass() const { return mass_; }
    void setMass(float m) { mass_ = m > kMinMass ? m : kMinMass; }
    float drag() const { return drag_; }
    void setDrag(float d) { drag_ = d > 0 ? d : 0; }
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d) { angularDrag_ = d > 0 ? d : 0; }
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on) { useGravity_ = on; }
    bool isKinematic() const { return isKinematic_; }
    // A kinematic body is placed by its owner only: it is not integrated and ignores forces.
    void setKinematic(bool on);
    ObjectId owner() const { return owner_; }
    void setOwner(ObjectId o) { owner_ = o; }

    // Accumulated until the next step, then applied and cleared.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void clearForces();

    // One fixed step: forces and gravity change the velocity, drag damps it
    // (v *= 1 / (1 + drag * dt)), then the new velocity moves the body. Returns whether it moved.
    bool integrate(float dt, Vec3 gravity);

private:
    friend class PhysicsWorld;

    Vec3 position_;
    Quat rotation_;
    Vec3 velocity_;
    Vec3 angularVelocity_;
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    ObjectId owner_;
    // Kept per mode so that mass is read at the step, as with a mass changed after the push.
    Vec3 force_, impulse_, acceleration_, velocityChange_;
};

}  // namespace hv
