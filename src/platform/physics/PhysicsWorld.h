// The physics of one world: volumes (sphere, capsule, box) placed by their owners, rigid bodies it
// integrates at each fixed step, trigger contacts reported after each step, and the queries the
// game asks (sphere overlaps, ray casts, closest points). It knows owners only as opaque ids.
//
// Solid volumes do not push each other apart: bodies pass through one another. The one solid
// contact is an optional flat ground that bodies with solid volumes rest on.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/physics/PairTable.h"
#include "platform/physics/PhysicsHandles.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpatialHash.h"
#include "platform/physics/TriggerEvent.h"
#include "platform/physics/VolumeDesc.h"
#include "platform/physics/WorldShape.h"

namespace hv {

// Queries see trigger volumes unless asked not to.
enum class TriggerQuery : uint8_t { Include, Ignore };

class PhysicsWorld {
public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;

    struct Settings {
        Vec3 gravity{0, -9.81f, 0};
        float cellSize = 8;  // broadphase cell edge, about the radius of a typical sphere query
        // How far a volume's box in the broadphase reaches beyond its exact bounds. A volume that
        // moves within that box keeps the pairs it may touch and only re-tests them.
        float fatMargin = 0.3f;
        // When set, a body's solid volumes are kept at or above this height and its fall stops there.
        std::optional<float> groundHeight;
    };

    PhysicsWorld() : PhysicsWorld(Settings{}) {}
    explicit PhysicsWorld(const Settings& settings);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const Settings& settings() const { return settings_; }
    void setGravity(Vec3 g) { settings_.gravity = g; }
    void setGroundHeight(std::optional<float> h) { settings_.groundHeight = h; }

    // --- Volumes ---
    // `pose` is the owner's world pose. When `body` is given the volume keeps its offset from the
    // body and moves with it during steps.
    VolumeId addVolume(const VolumeDesc& desc, const Pose& pose = {}, BodyId body = {});
    // Its contacts end: pairs it was in report an exit at the next step, carrying its owner.
    bool removeVolume(VolumeId id);
    bool isValid(VolumeId id) const { return slotOf(id) != kNone; }
    size_t volumeCount() const { return volumeCount_; }

    // For a volume on a body this also sets its offset from the body, so place the body first.
    // Setting the pose it already has does nothing.
    void setVolumePose(VolumeId id, const Pose& pose);
    void setVolumeDesc(VolumeId id, const VolumeDesc& desc);
    // A disabled volume touches nothing and is not seen by queries; its pairs exit at the next step.
    void setVolumeEnabled(VolumeId id, bool enabled);
    void setVolumeTrigger(VolumeId id, bool isTrigger);
    void setVolumeLayer(VolumeId id, int layer);
    void setVolumeOwner(VolumeId id, ObjectId owner);
    // A null body detaches the volume, which then stays where it is.
    void attachVolume(VolumeId id, BodyId body);

    // Null for an invalid id.
    const VolumeDesc* volumeDesc(VolumeId id) const;
    std::optional<Pose> volumePose(VolumeId id) const;
    std::optional<WorldShape> volumeShape(VolumeId id) const;
    BodyId volumeBody(VolumeId id) const;

    // --- Rigid bodies ---
    BodyId addBody(const BodyDesc& desc);
    // Volumes attached to it stay where they are, detached.
    bool removeBody(BodyId id);
    bool isValid(BodyId id) const { return slotOf(id) != kNone; }
    // Stable until the body is removed; null for an invalid id.
    RigidBody* body(BodyId id);
    const RigidBody* body(BodyId id) const;
    // Teleports the body; its volumes keep their offsets.
    void setBodyPose(BodyId id, Vec3 position, Quat rotation);
    void addForce(BodyId id, Vec3 force, ForceMode mode = ForceMode::Force);
    // Push away from `center`, scaled by 1 - d / radius where d is the distance from the centre to
    // the nearest point of the body's enabled volumes (its position when it has none); nothing when
    // d > radius or radius <= 0. The direction runs from the centre lowered by upwardsModifier to
    // that nearest point, so a large modifier lifts.
    void addExplosionForce(BodyId id, float force, Vec3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // --- Stepping ---
    // One fixed step: bodies integrate, attached volumes follow, then trigger contacts are found.
    // Nothing is called back during a step. Events are those of the last step, in the order their pairs began
    // to touch (pairs that began in the same step by creation of their volumes); each pair gives exactly one
    // of enter, stay or exit per step.
    void step(float dt);
    const std::vector<TriggerEvent>& triggerEvents() const { return events_; }
    // Hands the last step's events over into `into` (its old contents are dropped), leaving
    // triggerEvents() empty; the two lists swap their memory, so neither copies nor allocates.
    void takeTriggerEvents(std::vector<TriggerEvent>& into) {
        into.swap(events_);
        events_.clear();
    }
    uint64_t stepCount() const { return stepCount_; }

    // --- Queries ---
    // Queries share scratch space: one thread, no nesting.
    // Enabled volumes on `layerMask` touching the sphere, in creation order; `out` is replaced.
    // A negative radius finds nothing.
    size_t overlapSphere(Vec3 center, float radius, uint32_t layerMask, std::vector<VolumeId>& out,
                         TriggerQuery triggers = TriggerQuery::Include) const;
    // Every enabled volume on `layerMask` the ray enters within maxDistance (which may be infinite),
    // nearest first; volumes containing the origin are not hit. A zero direction finds nothing.
    size_t raycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                      std::vector<RaycastHit>& out, TriggerQuery triggers = TriggerQuery::Include) const;
    // Nearest point of the volume (enabled or not) to `point`; the point itself when inside.
    std::optional<Vec3> closestPoint(VolumeId id, Vec3 point) const;

private:
    static constexpr uint32_t kNone = 0xffffffffu;
    static constexpr uint8_t kLookNone = 0, kLookMoved = 1, kLookAll = 2;

    struct VolumeSlot {
        VolumeDesc desc;
        Pose pose;
        uint32_t generation = 1;
        bool alive = false;
        Vec3 relPosition;  // offset from the body, in its frame
        Quat relRotation;
        // Its neighbours in its body's list of volumes, in the order they were attached.
        uint32_t prevInBody = kNone, nextInBody = kNone;
    };
    // What the contact pass and the queries read, packed apart from the rest.
    struct VolumeHot {
        WorldShape shape;
        Aabb fat;  // its box in the grid, enclosing the exact bounds with a margin
        uint64_t serial = 0;
        uint32_t body = kNone;
        ObjectId holder;
        bool isTrigger = false;
        bool inGrid = false;
        bool changed = false;  // since the last step; only pairs with a changed volume are re-tested
        // Whether it asks the grid for candidates in the next step: not, only because its box moved
        // (then `prevFat` is its box at the last step), or for all it meets (added, shown, or able to
        // pair with volumes it could not pair with before).
        uint8_t look = kLookNone;
        Aabb prevFat;
    };
    struct BodySlot {
        RigidBody body;
        uint32_t generation = 1;
        bool alive = false;
        // Its volumes, linked through their slots in the order they were attached, so that a body
        // taking its first volume allocates nothing.
        uint32_t firstVolume = kNone, lastVolume = kNone;
    };
    // Two volumes whose boxes in the grid overlap and that may touch, kept while the boxes overlap.
    // `a` is the volume created first.
    struct Candidate {
        uint64_t serialA = 0, serialB = 0;
        uint32_t slotA = kNone, slotB = kNone;
        VolumeId a, b;
        ObjectId ownerA, ownerB;  // as of the last test, so an exit after a removal still names them
        bool live = false;        // in use; free slots of the pool are not
        bool fresh = false;       // found in this step, not yet tested
        bool touching = false;    // at the end of the last step
        bool touchingNow = false;
        bool dropped = false;  // no longer a candidate: freed once its exit is reported
    };

    uint32_t slotOf(VolumeId id) const;
    uint32_t slotOf(BodyId id) const;
    VolumeId volumeIdOf(uint32_t slot) const { return {slot + 1, volumes_[slot].generation}; }
    void refreshShape(uint32_t slot);
    void syncGrid(uint32_t slot);
    void captureOffset(uint32_t slot);
    void followBody(uint32_t bodySlot);
    void detach(uint32_t slot);
    void restOnGround(uint32_t bodySlot);
    void markChanged(uint32_t slot);
    void findTriggerPairs();
    // Whether the two volumes may form a trigger pair at all, wherever they are.
    bool mayPair(const VolumeHot& x, const VolumeHot& y) const;
    void addCandidate(uint32_t slotA, uint32_t slotB);
    void retest(Candidate& c);
    void freeCandidate(uint32_t index);
    static uint32_t layerBit(int layer) { return 1u << (layer & 31); }

    Settings settings_;
    std::vector<VolumeSlot> volumes_;
    std::vector<VolumeHot> hot_;
    std::vector<uint32_t> freeVolumes_;
    size_t volumeCount_ = 0;
    uint64_t nextSerial_ = 1;
    std::deque<BodySlot> bodies_;
    std::vector<uint32_t> freeBodies_;
    SpatialHash grid_;

    std::vector<uint32_t> changed_;
    std::vector<Candidate> candidates_;  // a pool: indices stay put, free ones are reused
    std::vector<uint32_t> freeCandidates_;
    PairTable candidateOf_;        // (serialA, serialB) -> index in candidates_
    std::vector<uint32_t> pairs_;  // touching candidates, in the order they began to touch
    std::vector<uint32_t> begun_;  // candidates that began to touch in this step
    std::vector<TriggerEvent> events_;
    uint64_t stepCount_ = 0;
    bool stepping_ = false;

    mutable std::vector<std::pair<uint64_t, uint32_t>> scratchFound_;  // serial, slot
};

}  // namespace hv
