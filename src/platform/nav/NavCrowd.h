// The walking units of one scene on a navigation mesh. Each agent walks to its destination with its
// own speed and acceleration, steers around the others, holds still once it is within its stopping
// distance of the destination or while it is stopped, and turns to face where it walks. The scene
// glue reads position and facing back every frame and applies them to the unit's object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavMesh.h"

class dtCrowd;
struct dtCrowdAgent;
struct dtCrowdAgentParams;

namespace hv {

// Generation-checked handle of an agent; a removed agent's id reads as unknown, and its slot's next
// occupant gets another generation.
struct NavAgentId {
    uint32_t index = 0;  // slot + 1; 0 is the null id
    uint32_t generation = 0;
    constexpr bool isNull() const { return index == 0; }
    constexpr bool operator==(const NavAgentId&) const = default;
};

struct NavAgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;             // metres per second
    float acceleration = 8.0f;      // metres per second squared, both speeding up and braking
    float angularSpeed = 360.0f;    // degrees per second of turning towards the walking direction
    float stoppingDistance = 0.0f;  // the agent stops this far along its path from the destination
    bool autoBraking = true;        // slow down so as to come to rest at the stopping distance
    bool avoidance = true;          // steer around other agents and keep apart from them
    float yaw = 0;                  // initial facing, degrees about the vertical axis (0 faces +Z)
};

struct NavCrowdSettings {
    int initialCapacity = 128;    // agents on the mesh before the crowd has to grow
    int maxCapacity = 4096;       // the crowd doubles up to this, then adding fails with a message
    float maxAgentRadius = 1.0f;  // larger agent radii are clamped to this
    // Half size of the box searched for a place to stand when an agent is added, enabled or warped.
    Vec3 placementExtent{2.0f, 4.0f, 2.0f};
    // Half size of the box searched for the walkable point nearest to a destination.
    Vec3 destinationExtent{25.0f, 10.0f, 25.0f};
    // The crowd steers (paths, neighbours, avoidance) in fixed steps of this length, whatever the
    // frame time. Each step plans every agent's move over the step ahead; the agent then makes that
    // move frame by frame for as long as it is told to walk, and stands where it is from the frame
    // it is stopped (or loses its destination), so a stop or a let-go of a single frame counts as at
    // every frame. Ten steps a second cost a third of thirty (the battle benchmark's 500 soldiers:
    // about 5 ms of steps per second of battle instead of 15) and play the same battle within a few
    // per cent; what changes is that a new destination or a resume is taken up at the next step.
    float stepSeconds = 1.0f / 10.0f;
    // How far around itself, in its own radii (and at least 2 m), a walking agent looks for others to
    // steer around and keep apart from; the crowd keeps the nearest six of them. The look-up is the
    // largest share of a step in a battle and grows with the square of the range, while in a crowd
    // the nearest six stand within two metres anyway. An agent holding still looks no farther than
    // itself: it is put back where it holds after every step, and the others still find it and keep
    // off it.
    float neighbourRadii = 4.0f;
};

struct NavResult {
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

struct NavAddResult {
    // Null only when the crowd is full. An agent that found no walkable place keeps its id and waits
    // off the mesh (isOnMesh false) until it is enabled or warped onto it; `error` says so.
    NavAgentId id;
    std::string error;
};

class NavCrowd {
public:
    explicit NavCrowd(std::shared_ptr<const NavMesh> mesh, NavCrowdSettings settings = {});
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Adds an enabled agent standing at the walkable point nearest `position`, facing params.yaw.
    NavAddResult add(Vec3 position, const NavAgentParams& params = {});
    void remove(NavAgentId id);
    bool contains(NavAgentId id) const { return find(id) != nullptr; }
    int agentCount() const { return liveAgents_; }  // every live id, on the mesh or not
    int capacity() const { return capacity_; }      // agents the crowd holds before it grows

    // Walks to the walkable point nearest `target` (searched within destinationExtent); an
    // unreachable point leads to the nearest reachable one. Fails for a disabled agent, an agent off
    // the mesh, or a target with no walkable point near it (the old destination then stays). An
    // agent already within its stopping distance of the point, in a straight line, stays put.
    NavResult setDestination(NavAgentId id, Vec3 target);
    void resetPath(NavAgentId id);
    bool hasDestination(NavAgentId id) const;
    Vec3 destination(NavAgentId id) const;  // the walkable point walked to
    // True from setDestination until the crowd has a path for it.
    bool pathPending(NavAgentId id) const;
    // Length of the path still to walk, measured along the path's next corners and then in a
    // straight line to its end: exact once the end is among the next few corners (always so near
    // it), a lower bound before. Straight-line distance while a path is pending and while the agent
    // holds still; 0 without a destination.
    float remainingDistance(NavAgentId id) const;

    // A stopped agent keeps its destination and holds still where it is, until it is resumed.
    void setStopped(NavAgentId id, bool stopped);
    bool isStopped(NavAgentId id) const;

    // Disabling takes the agent off the mesh and drops its destination; enabling puts it back at
    // the walkable point nearest `standingAt`, where the unit's object now stands. Enabling an
    // agent already on the mesh changes nothing.
    NavResult setEnabled(NavAgentId id, bool enabled, Vec3 standingAt = {});
    bool isEnabled(NavAgentId id) const;
    bool isOnMesh(NavAgentId id) const;
    // Moves an enabled agent at once to the walkable point nearest `position`, keeping its
    // destination (and walking on to it unless stopped).
    NavResult warp(NavAgentId id, Vec3 position);

    void setSpeed(NavAgentId id, float speed);
    void setAcceleration(NavAgentId id, float acceleration);
    void setAngularSpeed(NavAgentId id, float degreesPerSecond);
    void setStoppingDistance(NavAgentId id, float distance);
    void setAutoBraking(NavAgentId id, bool on);
    void setAvoidance(NavAgentId id, bool on);
    NavAgentParams params(NavAgentId id) const;  // yaw is the current facing; defaults when unknown

    // Where the unit is shown, between the last two crowd steps.
    Vec3 position(NavAgentId id) const;
    // How fast the shown position moves; zero exactly when the unit holds still.
    Vec3 velocity(NavAgentId id) const;
    float yaw(NavAgentId id) const;  // degrees in [0, 360), 0 faces +Z, 90 faces +X
    Vec3 forward(NavAgentId id) const;
    Quat rotation(NavAgentId id) const;
    // The shown position and yaw together, with one look-up of the agent, as position() and yaw()
    // give them; false (and nothing written) for an unknown agent or one off the mesh.
    bool pose(NavAgentId id, Vec3& position, float& yaw) const;

    // Advances every agent by `dt` seconds of game time: as many crowd steps (path requests,
    // steering, avoidance, movement) as have fallen due, then the shown positions in between.
    void update(float dt);

    const NavMesh* mesh() const { return mesh_.get(); }
    const NavCrowdSettings& settings() const { return settings_; }
    int growCount() const { return grows_; }       // how often the crowd was rebuilt larger
    uint64_t stepCount() const { return steps_; }  // crowd steps run so far
    uint64_t pathPlans() const { return plans_; }  // paths planned from scratch so far

private:
    struct Agent {
        uint32_t generation = 1;
        bool alive = false;
        int crowdIndex = -1;  // -1 while disabled or off the mesh
        NavAgentParams params;
        bool enabled = true;
        bool stopped = false;
        bool hasDestination = false;
        bool requestPending = false;  // destination not yet handed to the crowd
        bool arrived = false;         // within the stopping distance of the destination
        float arrivedShort = 0;       // how far outside its stopping distance it came to rest
        bool holding = false;         // pinned at holdPosition with no move target
        Vec3 destination;
        uint32_t destinationRef = 0;
        Vec3 holdPosition;
        uint32_t holdRef = 0;
        Vec3 position;  // after the last crowd step
        Vec3 previous;  // before it
        float yaw = 0;
        float previousYaw = 0;
        // How much of the last step's move from `previous` to `position` the unit has made: it
        // makes it frame by frame while it is told to walk, and stands where it is while stopped.
        float walked = 1;
        // Steps' worth of frames it was told to walk while it held still with no move to make; it
        // makes them up at the next step (a unit let go for one frame between steps moves that far).
        float owed = 0;
        bool advancing = false;  // made some of its move in the last frame
        float remaining = 0;
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* crowd) const;
    };
    using CrowdPtr = std::unique_ptr<dtCrowd, CrowdDeleter>;

    Agent* find(NavAgentId id);
    const Agent* find(NavAgentId id) const;
    CrowdPtr makeCrowd(int capacity) const;
    bool grow();
    NavResult attach(Agent& a, Vec3 standingAt);
    void detach(Agent& a);
    void toDetour(const Agent& a, dtCrowdAgentParams& out) const;
    void pushParams(Agent& a);
    void beginHold(Agent& a);
    void prepare(Agent& a, float dt);
    void finish(Agent& a, float dt);
    void step(float dt);
    void advance(float fraction);
    void settle(Agent& a);
    Vec3 shownPosition(const Agent& a) const;
    float shownYaw(const Agent& a) const;
    static float pathRemaining(const dtCrowdAgent& ag);

    std::shared_ptr<const NavMesh> mesh_;
    NavCrowdSettings settings_;
    CrowdPtr crowd_;
    int capacity_ = 0;
    int inCrowd_ = 0;
    int grows_ = 0;
    uint64_t steps_ = 0;
    uint64_t plans_ = 0;
    int liveAgents_ = 0;
    double sinceStep_ = 0;  // game time since the last crowd step
    std::vector<Agent> agents_;
    std::vector<uint32_t> freeSlots_;
};

}  // namespace hv
