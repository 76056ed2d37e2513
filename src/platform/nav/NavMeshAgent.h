// The path-following mover of a soldier or hero: it walks its object over the scene's navigation
// mesh to a destination, keeps clear of other agents and faces where it walks. Disabled, it lets go
// of its object; enabled again, it takes up where the object stands.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/nav/NavCrowd.h"

namespace hv {

class Navigation;

class NavMeshAgent final : public Behaviour {
public:
    float speed() const { return speed_; }
    void setSpeed(float s);
    float acceleration() const { return acceleration_; }
    void setAcceleration(float a);
    float angularSpeed() const { return angularSpeed_; }
    void setAngularSpeed(float a);
    float stoppingDistance() const { return stoppingDistance_; }
    void setStoppingDistance(float d);
    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r; }
    bool isStopped() const { return isStopped_; }
    void setIsStopped(bool on);

    Vec3 destination() const;
    // Walks to the nearest reachable point of `target`; false when the agent is not on a mesh.
    bool setDestination(Vec3 target);
    // The same for scene data and copies: silent when the agent is not on a mesh yet.
    void setDestinationValue(Vec3 target);
    void resetPath();
    Vec3 velocity() const;
    float remainingDistance() const;
    bool isOnNavMesh() const;
    bool warp(Vec3 position);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void reflect(ClassBuilder<NavMeshAgent>& c);

private:
    friend class Navigation;
    NavAgentParams params() const;
    NavCrowd* crowd() const;

    float speed_ = 3.5f;
    float acceleration_ = 8.0f;
    float angularSpeed_ = 120.0f;
    float stoppingDistance_ = 0;
    float radius_ = 0.5f;
    bool isStopped_ = false;
    Vec3 destination_;
    NavAgentId agent_;
    // The facing the navigation last gave the object, the rotation that left it with, and the tilt
    // about x and z (degrees) it kept from the object's own rotation.
    float appliedYaw_ = -1;
    Quat appliedRotation_;
    Vec2 appliedTilt_;
    mutable Navigation* navigation_ = nullptr;  // the world's, found at first use
};

}  // namespace hv
