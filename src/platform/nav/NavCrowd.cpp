#include "platform/nav/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Value.h"

namespace hv {
namespace {

static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "agent state keeps polygon references as 32 bits");

constexpr unsigned char kSteerFlags =
    DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
constexpr unsigned char kAvoidFlags = DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
// An arrived agent walks again only when its destination moves this much beyond its stopping
// distance, so a target that jitters in place does not make it shuffle.
constexpr float kRewalkSlack = 0.05f;
// The crowd stops steering within a centimetre of the path's end.
constexpr float kArriveTolerance = 0.02f;
constexpr float kMinTurnSpeed = 0.05f;  // below this the walking direction is noise
// A unit that made this much of its step's move made all of it.
constexpr float kWalkedSlack = 1e-4f;

Vec3 toVec(const float* p) {
    return {p[0], p[1], p[2]};
}
void fromVec(Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
float distance2D(const float* a, const float* b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}

bool waitingForPath(unsigned char state) {
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

std::string describe(Vec3 v) {
    return Value(v).toLiteral();
}

}  // namespace

void NavCrowd::CrowdDeleter::operator()(dtCrowd* crowd) const {
    dtFreeCrowd(crowd);
}

NavCrowd::NavCrowd(std::shared_ptr<const NavMesh> mesh, NavCrowdSettings settings)
    : mesh_(std::move(mesh)), settings_(settings) {
    settings_.initialCapacity = std::max(1, settings_.initialCapacity);
    settings_.maxCapacity = std::max(settings_.initialCapacity, settings_.maxCapacity);
    settings_.maxAgentRadius = std::max(0.01f, settings_.maxAgentRadius);
    if (!(settings_.stepSeconds > 0)) settings_.stepSeconds = NavCrowdSettings{}.stepSeconds;
    if (!(settings_.neighbourRadii >= 0)) settings_.neighbourRadii = 0;
    if (mesh_) crowd_ = makeCrowd(settings_.initialCapacity);
    capacity_ = crowd_ ? settings_.initialCapacity : 0;
}

NavCrowd::~NavCrowd() = default;

NavCrowd::CrowdPtr NavCrowd::makeCrowd(int capacity) const {
    CrowdPtr crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(capacity, settings_.maxAgentRadius, mesh_->detourMesh())) return nullptr;
    // A coarse adaptive pattern with one refinement round: it is the largest share of a step, and
    // with it a step of 300 soldiers in a melee stays under a millisecond (bench/nav_bench.cpp)
    // while agents still pass each other without touching.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    return crowd;
}

NavCrowd::Agent* NavCrowd::find(NavAgentId id) {
    if (id.index == 0 || id.index > agents_.size()) return nullptr;
    Agent& a = agents_[id.index - 1];
    return a.alive && a.generation == id.generation ? &a : nullptr;
}

const NavCrowd::Agent* NavCrowd::find(NavAgentId id) const {
    return const_cast<NavCrowd*>(this)->find(id);
}

void NavCrowd::toDetour(const Agent& a, dtCrowdAgentParams& out) const {
    out = {};
    out.radius = std::clamp(a.params.radius, 0.0f, settings_.maxAgentRadius);
    out.height = std::max(0.01f, a.params.height);
    out.maxAcceleration = std::max(0.0f, a.params.acceleration);
    out.maxSpeed = std::max(0.0f, a.params.speed);
    out.collisionQueryRange = std::max(out.radius * settings_.neighbourRadii, 2.0f);
    // A holding agent is put back where it holds after every step, so it needs no neighbours of its
    // own; the others still find it in the crowd's grid and keep off it.
    if (a.holding) out.collisionQueryRange = out.radius;
    out.pathOptimizationRange = std::max(out.radius * 30.0f, 5.0f);
    out.separationWeight = 1.0f;
    out.updateFlags = kSteerFlags;
    // A holding agent is an obstacle to others but does not steer itself.
    if (a.params.avoidance && !a.holding) out.updateFlags |= kAvoidFlags;
    out.obstacleAvoidanceType = 0;
    out.queryFilterType = 0;
    out.userData = nullptr;
}

void NavCrowd::pushParams(Agent& a) {
    if (a.crowdIndex < 0) return;
    dtCrowdAgentParams p;
    toDetour(a, p);
    crowd_->updateAgentParameters(a.crowdIndex, &p);
}

bool NavCrowd::grow() {
    if (!crowd_ || capacity_ >= settings_.maxCapacity) return false;
    int bigger = std::min(settings_.maxCapacity, std::max(capacity_ * 2, 1));
    CrowdPtr fresh = makeCrowd(bigger);
    if (!fresh) return false;
    std::vector<int> moved(agents_.size(), -1);
    for (size_t slot = 0; slot < agents_.size(); ++slot) {
        const Agent& a = agents_[slot];
        if (!a.alive || a.crowdIndex < 0) continue;
        const dtCrowdAgent* old = crowd_->getAgent(a.crowdIndex);
        int idx = fresh->addAgent(old->npos, &old->params);
        if (idx < 0) return false;  // cannot happen with the larger capacity; the old crowd stays
        dtCrowdAgent* ag = fresh->getEditableAgent(idx);
        dtVcopy(ag->vel, old->vel);
        dtVcopy(ag->nvel, old->nvel);
        dtVcopy(ag->dvel, old->dvel);
        moved[slot] = idx;
    }
    for (size_t slot = 0; slot < agents_.size(); ++slot) {
        if (moved[slot] < 0) continue;
        Agent& a = agents_[slot];
        a.crowdIndex = moved[slot];
        // The new crowd starts without paths; hand the destinations over again.
        if (!a.holding && a.hasDestination) a.requestPending = true;
    }
    crowd_ = std::move(fresh);
    capacity_ = bigger;
    ++grows_;
    return true;
}

NavResult NavCrowd::attach(Agent& a, Vec3 standingAt) {
    if (!crowd_) return {"navigation crowd: could not be set up on this mesh"};
    const float center[3] = {standingAt.x, standingAt.y, standingAt.z};
    const float extents[3] = {settings_.placementExtent.x, settings_.placementExtent.y,
                              settings_.placementExtent.z};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(
            mesh_->detourQuery().findNearestPoly(center, extents, crowd_->getFilter(0), &ref, nearest)) ||
        ref == 0)
        return {"navigation agent: no walkable surface within " + describe(settings_.placementExtent) +
                " of " + describe(standingAt)};
    if (inCrowd_ >= capacity_ && !grow())
        return {"navigation crowd is full: " + std::to_string(capacity_) +
                " agents on the mesh, the most it takes"};
    dtCrowdAgentParams p;
    a.holding = false;
    toDetour(a, p);
    int idx = crowd_->addAgent(nearest, &p);
    if (idx < 0) return {"navigation crowd: could not add an agent"};
    if (crowd_->getAgent(idx)->state == DT_CROWDAGENT_STATE_INVALID) {
        crowd_->removeAgent(idx);
        return {"navigation agent: could not be placed at " + describe(toVec(nearest))};
    }
    a.crowdIndex = idx;
    ++inCrowd_;
    a.position = toVec(crowd_->getAgent(idx)->npos);
    a.previous = a.position;
    a.previousYaw = a.yaw;
    a.walked = 1;
    a.owed = 0;
    a.advancing = false;
    a.arrived = false;
    a.requestPending = a.hasDestination;
    a.remaining = a.hasDestination ? distance(a.position, a.destination) : 0.0f;
    return {};
}

void NavCrowd::detach(Agent& a) {
    if (a.crowdIndex < 0) return;
    // It stays where it was shown.
    a.position = a.previous = shownPosition(a);
    a.yaw = a.previousYaw = shownYaw(a);
    a.walked = 1;
    a.owed = 0;
    a.advancing = false;
    crowd_->removeAgent(a.crowdIndex);
    a.crowdIndex = -1;
    --inCrowd_;
    a.holding = false;
    a.arrived = false;
}

NavAddResult NavCrowd::add(Vec3 position, const NavAgentParams& params) {
    if (!crowd_) return {{}, "navigation crowd: there is no navigation mesh to walk on"};
    if (inCrowd_ >= capacity_ && !grow())
        return {{},
                "navigation crowd is full: " + std::to_string(capacity_) +
                    " agents on the mesh, the most it takes"};
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(agents_.size());
        agents_.emplace_back();
    }
    Agent& a = agents_[slot];
    uint32_t generation = a.generation;
    a = Agent{};
    a.generation = generation;
    a.alive = true;
    a.params = params;
    a.yaw = a.previousYaw = wrapDegrees(params.yaw);
    a.position = a.previous = position;
    ++liveAgents_;
    NavResult placed = attach(a, position);
    return {{slot + 1, generation}, placed.error};
}

void NavCrowd::remove(NavAgentId id) {
    Agent* a = find(id);
    if (!a) return;
    detach(*a);
    a->alive = false;
    a->generation = a->generation + 1 == 0 ? 1 : a->generation + 1;
    freeSlots_.push_back(id.index - 1);
    --liveAgents_;
}

NavResult NavCrowd::setDestination(NavAgentId id, Vec3 target) {
    Agent* a = find(id);
    if (!a) return {"navigation agent: unknown or removed agent"};
    if (!a->enabled) return {"navigation agent: a disabled agent has no destination"};
    if (a->crowdIndex < 0) return {"navigation agent: not on the navigation mesh"};
    const float center[3] = {target.x, target.y, target.z};
    const float extents[3] = {settings_.destinationExtent.x, settings_.destinationExtent.y,
                              settings_.destinationExtent.z};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(
            mesh_->detourQuery().findNearestPoly(center, extents, crowd_->getFilter(0), &ref, nearest)) ||
        ref == 0)
        return {"navigation agent: no walkable surface within " + describe(settings_.destinationExtent) +
                " of the destination " + describe(target)};
    Vec3 point = toVec(nearest);
    if (a->hasDestination && ref == a->destinationRef && distance(point, a->destination) < 1e-4f) return {};
    a->destination = point;
    a->destinationRef = ref;
    a->hasDestination = true;
    a->requestPending = true;
    a->remaining = distance(a->position, point);
    return {};
}

void NavCrowd::resetPath(NavAgentId id) {
    if (Agent* a = find(id)) {
        a->hasDestination = false;
        a->requestPending = false;
        a->arrived = false;
        a->remaining = 0;
    }
}

bool NavCrowd::hasDestination(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->hasDestination;
}

Vec3 NavCrowd::destination(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->hasDestination ? a->destination : Vec3{};
}

bool NavCrowd::pathPending(NavAgentId id) const {
    const Agent* a = find(id);
    if (!a || !a->hasDestination || a->arrived) return false;
    if (a->requestPending) return true;
    return a->crowdIndex >= 0 && !a->holding && waitingForPath(crowd_->getAgent(a->crowdIndex)->targetState);
}

float NavCrowd::remainingDistance(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->hasDestination ? a->remaining : 0.0f;
}

void NavCrowd::setStopped(NavAgentId id, bool stopped) {
    if (Agent* a = find(id)) a->stopped = stopped;
}

bool NavCrowd::isStopped(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->stopped;
}

NavResult NavCrowd::setEnabled(NavAgentId id, bool enabled, Vec3 standingAt) {
    Agent* a = find(id);
    if (!a) return {"navigation agent: unknown or removed agent"};
    if (!enabled) {
        detach(*a);
        a->enabled = false;
        a->hasDestination = false;
        a->requestPending = false;
        a->remaining = 0;
        return {};
    }
    if (a->enabled && a->crowdIndex >= 0) return {};
    a->enabled = true;
    a->position = a->previous = standingAt;
    return attach(*a, standingAt);
}

bool NavCrowd::isEnabled(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->enabled;
}

bool NavCrowd::isOnMesh(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->crowdIndex >= 0;
}

NavResult NavCrowd::warp(NavAgentId id, Vec3 position) {
    Agent* a = find(id);
    if (!a) return {"navigation agent: unknown or removed agent"};
    if (!a->enabled) return {"navigation agent: a disabled agent cannot be warped"};
    const float center[3] = {position.x, position.y, position.z};
    const float extents[3] = {settings_.placementExtent.x, settings_.placementExtent.y,
                              settings_.placementExtent.z};
    dtPolyRef ref = 0;
    float nearest[3];
    if (!crowd_ ||
        dtStatusFailed(
            mesh_->detourQuery().findNearestPoly(center, extents, crowd_->getFilter(0), &ref, nearest)) ||
        ref == 0)
        return {"navigation agent: no walkable surface within " + describe(settings_.placementExtent) +
                " of " + describe(position)};
    detach(*a);
    return attach(*a, toVec(nearest));
}

void NavCrowd::setSpeed(NavAgentId id, float speed) {
    if (Agent* a = find(id)) {
        a->params.speed = speed;
        pushParams(*a);
    }
}

void NavCrowd::setAcceleration(NavAgentId id, float acceleration) {
    if (Agent* a = find(id)) {
        a->params.acceleration = acceleration;
        pushParams(*a);
    }
}

void NavCrowd::setAngularSpeed(NavAgentId id, float degreesPerSecond) {
    if (Agent* a = find(id)) a->params.angularSpeed = degreesPerSecond;
}

void NavCrowd::setStoppingDistance(NavAgentId id, float distance) {
    if (Agent* a = find(id)) a->params.stoppingDistance = std::max(0.0f, distance);
}

void NavCrowd::setAutoBraking(NavAgentId id, bool on) {
    if (Agent* a = find(id)) a->params.autoBraking = on;
}

void NavCrowd::setAvoidance(NavAgentId id, bool on) {
    if (Agent* a = find(id)) {
        a->params.avoidance = on;
        pushParams(*a);
    }
}

NavAgentParams NavCrowd::params(NavAgentId id) const {
    const Agent* a = find(id);
    if (!a) return {};
    NavAgentParams p = a->params;
    p.yaw = yaw(id);
    return p;
}

Vec3 NavCrowd::shownPosition(const Agent& a) const {
    return a.walked >= 1 ? a.position : lerp(a.previous, a.position, a.walked);
}

float NavCrowd::shownYaw(const Agent& a) const {
    if (a.walked >= 1 || a.yaw == a.previousYaw) return a.yaw;
    const float turn = wrapDegrees(a.yaw - a.previousYaw + 180.0f) - 180.0f;
    return wrapDegrees(a.previousYaw + turn * a.walked);
}

Vec3 NavCrowd::position(NavAgentId id) const {
    const Agent* a = find(id);
    if (!a) return {};
    return a->crowdIndex >= 0 ? shownPosition(*a) : a->position;
}

Vec3 NavCrowd::velocity(NavAgentId id) const {
    const Agent* a = find(id);
    if (!a || !a->advancing) return {};
    return (a->position - a->previous) / settings_.stepSeconds;
}

float NavCrowd::yaw(NavAgentId id) const {
    const Agent* a = find(id);
    return a ? shownYaw(*a) : 0.0f;
}

Vec3 NavCrowd::forward(NavAgentId id) const {
    float y = yaw(id) * kDeg2Rad;
    return {std::sin(y), 0.0f, std::cos(y)};
}

Quat NavCrowd::rotation(NavAgentId id) const {
    return Quat::angleAxis(yaw(id), Vec3::up());
}

bool NavCrowd::pose(NavAgentId id, Vec3& position, float& yaw) const {
    const Agent* a = find(id);
    if (!a || a->crowdIndex < 0) return false;
    position = shownPosition(*a);
    yaw = shownYaw(*a);
    return true;
}

float NavCrowd::pathRemaining(const dtCrowdAgent& ag) {
    float total = 0;
    const float* from = ag.npos;
    for (int i = 0; i < ag.ncorners; ++i) {
        const float* corner = &ag.cornerVerts[i * 3];
        total += dtVdist(from, corner);
        from = corner;
    }
    if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
        total += dtVdist(from, ag.corridor.getTarget());
    return total;
}

void NavCrowd::beginHold(Agent& a) {
    crowd_->resetMoveTarget(a.crowdIndex);
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    a.holding = true;
    a.holdPosition = toVec(ag->npos);
    a.holdRef = ag->corridor.getFirstPoly();
    a.position = a.holdPosition;
    pushParams(a);
}

void NavCrowd::prepare(Agent& a, float dt) {
    if (a.arrived) {
        if (distance(a.holdPosition, a.destination) >
            a.params.stoppingDistance + a.arrivedShort + kRewalkSlack)
            a.arrived = false;
        else
            a.requestPending = false;
    }
    // Already close enough in a straight line: no path needed, and no step towards it first.
    if (!a.arrived && !a.stopped && a.hasDestination && a.requestPending &&
        distance(a.position, a.destination) <= a.params.stoppingDistance) {
        a.arrived = true;
        a.arrivedShort = 0;
        a.requestPending = false;
    }
    // A stopped unit still makes the frames it was let go for since the last step.
    if ((a.stopped && a.owed <= 0) || !a.hasDestination || a.arrived) {
        if (!a.holding) beginHold(a);
        return;
    }
    if (a.holding) {
        a.holding = false;
        a.requestPending = true;
        pushParams(a);
        // Its walls were gathered for the short range of a holding agent.
        crowd_->getEditableAgent(a.crowdIndex)->boundary.reset();
    }
    const bool requested = a.requestPending;
    if (a.requestPending) {
        float target[3];
        fromVec(a.destination, target);
        crowd_->requestMoveTarget(a.crowdIndex, a.destinationRef, target);
        a.requestPending = false;
        ++plans_;
    }

    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex);
    const bool pathKnown = ag->targetState == DT_CROWDAGENT_TARGET_VALID && !requested;
    const float speed = std::max(0.0f, a.params.speed);
    const float acceleration = std::max(0.0f, a.params.acceleration);
    float wanted = speed;
    bool approaching = false;
    if (pathKnown && ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        float left = std::max(0.0f, pathRemaining(*ag) - a.params.stoppingDistance);
        float brakingDistance = acceleration > 0 ? speed * speed / (2.0f * acceleration) : 0.0f;
        // The fastest speed from which braking at `acceleration` still stops within `left`, allowing
        // for the one step walked before the braking shows.
        if (a.params.autoBraking) {
            float reaction = acceleration * dt;
            wanted = std::min(wanted, std::sqrt(reaction * reaction + 2.0f * acceleration * left) - reaction);
            // And no farther in this step than is left: it lands on its stopping distance.
            wanted = std::min(wanted, left / dt);
        }
        // On the final approach the corridor keeps the agent on the mesh and collisions keep agents
        // apart. Steering stays off there: the velocity sampler keeps a radius off the mesh's edge
        // (an edge destination would never be reached) and lags behind the braking, and separation
        // from a neighbour balances the braked pull to the goal and leaves the agent short of it.
        approaching = left <= brakingDistance + ag->params.radius * 2.0f;
        // The crowd slows every agent linearly over the last two radii of its path; divide that out
        // so the agent walks at the speed above and stops where its stopping distance says. The
        // crowd's acceleration limit absorbs a frame where the corners changed under this.
        float slowRange = ag->params.radius * 2.0f;
        if (slowRange > 0) {
            float toEnd = distance2D(ag->npos, &ag->cornerVerts[(ag->ncorners - 1) * 3]);
            wanted /= std::max(std::min(toEnd, slowRange) / slowRange, 0.1f);
        }
    }
    unsigned char flags = ag->params.updateFlags;
    if (a.params.avoidance) {
        if (approaching)
            flags &= static_cast<unsigned char>(~kAvoidFlags);
        else
            flags |= kAvoidFlags;
    }
    if (std::fabs(ag->params.maxSpeed - wanted) > 1e-4f || flags != ag->params.updateFlags) {
        dtCrowdAgentParams p = ag->params;
        p.maxSpeed = wanted;
        p.updateFlags = flags;
        crowd_->updateAgentParameters(a.crowdIndex, &p);
    }
}

void NavCrowd::finish(Agent& a, float dt) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex);
    if (a.holding) {
        // Others may have shoved it while resolving overlaps; put it back.
        float hold[3];
        fromVec(a.holdPosition, hold);
        ag->corridor.reset(a.holdRef, hold);
        dtVcopy(ag->npos, hold);
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        a.position = a.holdPosition;
        if (a.hasDestination) a.remaining = distance(a.position, a.destination);
        return;
    }
    a.position = toVec(ag->npos);
    const Vec3 walking = toVec(ag->vel);
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        a.remaining = pathRemaining(*ag);
        // Stop short rather than overshoot and turn back when even braking hard the next step
        // would carry it past.
        const float slowest = std::max(0.0f, walking.length() - std::max(0.0f, a.params.acceleration) * dt);
        if (a.remaining <= a.params.stoppingDistance + std::max(kArriveTolerance, slowest * dt)) {
            a.arrived = true;
            a.arrivedShort = std::max(0.0f, distance(a.position, a.destination) - a.params.stoppingDistance);
            beginHold(a);
        }
    } else if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        a.remaining = distance(a.position, a.destination);
        a.arrived = true;
        a.arrivedShort = std::max(
            0.0f,
            a.remaining -
                a.params.stoppingDistance);  // no path: wait where it is until given another destination
        beginHold(a);
    } else {
        a.remaining = distance(a.position, a.destination);
    }

    float horizontal = std::hypot(walking.x, walking.z);
    if (horizontal > kMinTurnSpeed) {
        float target = std::atan2(walking.x, walking.z) * kRad2Deg;
        float delta = wrapDegrees(target - a.yaw + 180.0f) - 180.0f;
        float maxTurn = a.params.angularSpeed * dt;
        a.yaw = wrapDegrees(std::fabs(delta) <= maxTurn ? target : a.yaw + std::copysign(maxTurn, delta));
    }
}

void NavCrowd::settle(Agent& a) {
    // Stopped part of the way: the crowd goes on from where the unit stands.
    const Vec3 at = shownPosition(a);
    a.yaw = shownYaw(a);
    a.walked = 1;
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex);
    float target[3];
    fromVec(at, target);
    // The corridor's query is the crowd's own; moving along the surface changes nothing in it.
    auto* query = const_cast<dtNavMeshQuery*>(crowd_->getNavMeshQuery());
    ag->corridor.movePosition(target, query, crowd_->getFilter(0));
    dtVcopy(ag->npos, ag->corridor.getPos());
    a.position = toVec(ag->npos);
    if (a.holding) {
        a.holdPosition = a.position;
        a.holdRef = ag->corridor.getFirstPoly();
    }
}

void NavCrowd::step(float dt) {
    for (Agent& a : agents_) {
        if (!a.alive || a.crowdIndex < 0) continue;
        // The frames' shares of a step add up to it only within rounding.
        if (a.walked < 1 - kWalkedSlack && (a.position != a.previous || a.yaw != a.previousYaw)) settle(a);
        a.previous = a.position;
        a.previousYaw = a.yaw;
        const bool held = a.holding;
        prepare(a, dt);
        // One let go while it held still has that much of this step's move made already; if it is
        // stopped again by now, that is all it makes.
        a.walked = held && !a.holding ? std::min(1.0f, a.owed) : 0.0f;
        a.owed = 0;
    }
    crowd_->update(dt, nullptr);
    ++steps_;
    for (Agent& a : agents_)
        if (a.alive && a.crowdIndex >= 0) finish(a, dt);
}

void NavCrowd::advance(float fraction) {
    if (!(fraction > 0)) return;
    for (Agent& a : agents_) {
        if (!a.alive || a.crowdIndex < 0) continue;
        const bool told = !a.stopped && a.hasDestination;
        if (!told) continue;
        if (a.walked < 1 && (a.position != a.previous || a.yaw != a.previousYaw)) {
            a.walked = std::min(1.0f, a.walked + fraction);
            a.advancing = true;
        } else if (a.holding && !a.arrived) {
            a.owed += fraction;
        }
    }
}

void NavCrowd::update(float dt) {
    if (!crowd_ || !(dt > 0)) return;
    // Each frame's time goes to the step it falls in: every unit told to walk in that frame makes
    // that much of its step's move, and a step runs whenever the time reaches it. The tolerance
    // keeps frame times that add up to a step exactly (two 1/60 s frames) from waiting a frame
    // longer for rounding.
    const double stepLength = settings_.stepSeconds;
    for (Agent& a : agents_)
        a.advancing = false;
    double left = dt;
    while ((sinceStep_ + left) / stepLength + 1e-6 >= 1.0) {
        const double part = std::max(0.0, stepLength - sinceStep_);
        advance(static_cast<float>(std::min(part, left) / stepLength));
        left = std::max(0.0, left - part);
        sinceStep_ = 0;
        step(static_cast<float>(stepLength));
    }
    advance(static_cast<float>(left / stepLength));
    sinceStep_ += left;
}

}  // namespace hv
