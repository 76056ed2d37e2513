/*
 * Keeps a unit's walking settings on the component and mirrors them into the crowd agent behind
 * its handle. Calls to the crowd go through crowd(), which yields null while there is no live
 * agent, so the setters store first and forward second. Enabling and disabling are handed to the
 * scene's Navigation, while destruction removes the agent from the crowd directly.
 */
#include "platform/nav/NavMeshAgent.h"

#include "platform/nav/Navigation.h"
#include "platform/reflect/Registry.h"

namespace hv {

NavCrowd* NavMeshAgent::crowd() const {
    // The null handle is tested first, so an object without an agent never looks up the
    // Navigation.
    if (agent_.isNull()) return nullptr;
    // The world's systems outlive its objects; the crowd is remade with every scene.
    if (!navigation_) navigation_ = Navigation::of(world());
    NavCrowd* c = navigation_ ? navigation_->crowd() : nullptr;
    // The handle is checked on every call, so callers can use agent_ on the returned crowd without
    // a test of their own.
    return c && c->contains(agent_) ? c : nullptr;
}

// Height, braking, avoidance and yaw keep the NavAgentParams defaults; the stopped flag and the
// destination are not carried here.
NavAgentParams NavMeshAgent::params() const {
    NavAgentParams p;
    p.radius = radius_;
    p.speed = speed_;
    p.acceleration = acceleration_;
    p.angularSpeed = angularSpeed_;
    p.stoppingDistance = stoppingDistance_;
    return p;
}

void NavMeshAgent::setSpeed(float s) {
    speed_ = s < 0 ? 0 : s;
    if (NavCrowd* c = crowd()) c->setSpeed(agent_, speed_);
}
void NavMeshAgent::setAcceleration(float a) {
    acceleration_ = a < 0 ? 0 : a;
    if (NavCrowd* c = crowd()) c->setAcceleration(agent_, acceleration_);
}
void NavMeshAgent::setAngularSpeed(float a) {
    angularSpeed_ = a;
    if (NavCrowd* c = crowd()) c->setAngularSpeed(agent_, a);
}
void NavMeshAgent::setStoppingDistance(float d) {
    stoppingDistance_ = d < 0 ? 0 : d;
    if (NavCrowd* c = crowd()) c->setStoppingDistance(agent_, stoppingDistance_);
}
void NavMeshAgent::setIsStopped(bool on) {
    isStopped_ = on;
    if (NavCrowd* c = crowd()) c->setStopped(agent_, on);
}

Vec3 NavMeshAgent::destination() const {
    NavCrowd* c = crowd();
    // The crowd answers with the walkable point it snapped to; otherwise this is the target last
    // asked for, unsnapped.
    return c && c->hasDestination(agent_) ? c->destination(agent_) : destination_;
}

bool NavMeshAgent::setDestination(Vec3 target) {
    // Stored before the check, so even a refused target is what destination() returns while the
    // crowd has none.
    destination_ = target;
    NavCrowd* c = crowd();
    if (!c || !isActiveAndEnabled()) {
        world().log().warning(
            "\"SetDestination\" can only be called on an active agent that has been placed on a "
            "navigation mesh ('" +
            gameObject().name() + "').");
        return false;
    }
    return c->setDestination(agent_, target).ok();
}

void NavMeshAgent::setDestinationValue(Vec3 target) {
    destination_ = target;
    if (NavCrowd* c = crowd(); c && isActiveAndEnabled()) c->setDestination(agent_, target);
}

void NavMeshAgent::resetPath() {
    if (NavCrowd* c = crowd()) c->resetPath(agent_);
}

Vec3 NavMeshAgent::velocity() const {
    NavCrowd* c = crowd();
    return c && isActiveAndEnabled() ? c->velocity(agent_) : Vec3{};
}

float NavMeshAgent::remainingDistance() const {
    NavCrowd* c = crowd();
    return c ? c->remainingDistance(agent_) : 0.0f;
}

bool NavMeshAgent::isOnNavMesh() const {
    NavCrowd* c = crowd();
    return c && isActiveAndEnabled() && c->isOnMesh(agent_);
}

bool NavMeshAgent::warp(Vec3 position) {
    // The object moves even when the crowd has no agent or refuses the warp; false means only that
    // the agent was not placed.
    gameObject().setPosition(position);
    NavCrowd* c = crowd();
    return c && c->warp(agent_, position).ok();
}

void NavMeshAgent::onEnable() {
    if (Navigation* n = Navigation::of(world())) n->attach(*this);
}

void NavMeshAgent::onDisable() {
    if (Navigation* n = Navigation::of(world())) n->detach(*this);
}

void NavMeshAgent::onDestroy() {
    if (NavCrowd* c = crowd()) c->remove(agent_);
    // With a null handle crowd() returns null, so later calls on this component no longer reach
    // the crowd.
    agent_ = {};
}

void NavMeshAgent::reflect(ClassBuilder<NavMeshAgent>& c) {
    // Writing the destination property takes the silent setter, while the SetDestination method
    // warns and reports failure.
    c.property("speed", &NavMeshAgent::speed, &NavMeshAgent::setSpeed)
        .property("acceleration", &NavMeshAgent::acceleration, &NavMeshAgent::setAcceleration)
        .property("angularSpeed", &NavMeshAgent::angularSpeed, &NavMeshAgent::setAngularSpeed)
        .property("stoppingDistance", &NavMeshAgent::stoppingDistance, &NavMeshAgent::setStoppingDistance)
        .property("radius", &NavMeshAgent::radius, &NavMeshAgent::setRadius)
        .property("isStopped", &NavMeshAgent::isStopped, &NavMeshAgent::setIsStopped)
        .property("destination", &NavMeshAgent::destination, &NavMeshAgent::setDestinationValue)
        .property("velocity", &NavMeshAgent::velocity)
        .property("remainingDistance", &NavMeshAgent::remainingDistance)
        .property("isOnNavMesh", &NavMeshAgent::isOnNavMesh)
        .method("SetDestination", &NavMeshAgent::setDestination)
        .method("Warp", &NavMeshAgent::warp)
        .method("ResetPath", &NavMeshAgent::resetPath);
}

}  // namespace hv
