// The `Rigidbody` component: a scene object moved by the physics (velocity, mass, drag, gravity,
// forces). The object's colliders move with it. Moving the object by hand teleports the body.
#pragma once

#include "platform/core/Component.h"
#include "platform/physics/PhysicsHandles.h"
#include "platform/physics/RigidBody.h"

namespace hv {

template <class T>
class ClassBuilder;
class Physics;

class Rigidbody final : public Component {
public:
    float mass() const { return mass_; }
    void setMass(float m);
    float drag() const { return drag_; }
    void setDrag(float d);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool on);
    Vec3 velocity() const;
    void setVelocity(Vec3 v);

    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    BodyId body() const { return body_; }
    static void reflect(ClassBuilder<Rigidbody>& c);

private:
    friend class Physics;
    void onAttached() override;
    void onDetached() override;
    void addForceByMode(Vec3 force, int32_t mode) { addForce(force, static_cast<ForceMode>(mode)); }
    RigidBody* state() const;

    float mass_ = 1;
    float drag_ = 0;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    Vec3 pendingVelocity_;  // a velocity set before the body exists
    BodyId body_;
    Vec3 lastPosition_;  // where the physics last put the object, to notice moves by hand
    Quat lastRotation_;
};

}  // namespace hv
