// The physics of one world: keeps the colliders and rigid bodies of the scene in a PhysicsWorld,
// steps it at the fixed step, writes the bodies' poses back to their objects and delivers trigger
// contacts to the behaviours of both touching objects. Also the queries the game asks by layer mask.
#pragma once

#include <algorithm>

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidbodyComponent.h"

namespace hv {

struct ColliderHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

class Physics final : public WorldSystem {
public:
    explicit Physics(World& world);
    static Physics* of(World& world) { return world.system<Physics>(); }

    PhysicsWorld& engine() { return engine_; }

    // Colliders of active objects on `layerMask` touching the sphere, in the order they were
    // created (an object with two colliders appears twice). Nothing for a negative radius.
    std::vector<Collider*> overlapSphere(Vec3 center, float radius, uint32_t layerMask) const;
    // The same into `out` (cleared first), so that a caller keeping its buffer allocates nothing.
    void overlapSphere(Vec3 center, float radius, uint32_t layerMask, std::vector<Collider*>& out) const;
    // Every collider the ray enters, nearest first. Nothing for a zero-length direction.
    std::vector<ColliderHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                        uint32_t layerMask) const;

    // Keeps every collider and body in step with its object (the fixed step does this first).
    void syncScene();
    // The same, skipped when nothing in the scene moved or changed since the last time (queries).
    void syncIfStale();
    // Brings the volume of `c` to where its object is, for a question about that volume alone: a
    // volume that moves on its own with its object has only its pose set; anything else (a new,
    // changed, hidden or body-borne volume) syncs the scene as syncIfStale does.
    void syncPoseOf(const Collider& c);

    // While the world's timing is on: how many queries were asked and how long they and the contact
    // deliveries (the behaviours' trigger steps) took, in seconds of real time.
    struct QueryTimings {
        uint64_t queries = 0;
        double querySeconds = 0;
        double contactSeconds = 0;
    };
    const QueryTimings& timings() const { return timings_; }
    void resetTimings() { timings_ = {}; }

    // WorldSystem
    void fixedStep(float dt) override;

    // Used by the components.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    VolumeDesc describe(const Collider& c) const;

private:
    void syncCollider(Collider& c);
    // The body a volume moves with (Collider::attachedRigidbody), found among the objects that hold a
    // body instead of asking every component of the volume's object and its parents.
    Rigidbody* bodyOf(const Collider& c) const;
    static bool holds(const std::vector<GameObject*>& sortedOwners, const GameObject* o) {
        return std::binary_search(sortedOwners.begin(), sortedOwners.end(), o);
    }
    void deliver(const TriggerEvent& e);
    // Tells the behaviours of `self`'s object, then those of the object of its body, of `other`.
    void tell(Collider& self, Collider& other, TriggerPhase phase, uint8_t handler);
    void tellObject(GameObject& o, Collider& other, TriggerPhase phase, uint8_t handler);
    Collider* colliderOf(ObjectId owner) const;

    World& world_;
    PhysicsWorld engine_;
    // In the order they were added; a removed one leaves a null until the next sync closes the gap.
    std::vector<Collider*> colliders_;
    std::vector<Ref<Rigidbody>> bodies_;
    mutable std::vector<VolumeId> queryBuffer_;
    mutable std::vector<RaycastHit> hitBuffer_;
    std::vector<TriggerEvent> events_;
    std::vector<std::pair<Behaviour*, ObjectId>> contactReceivers_;
    std::vector<GameObject*> bodyHolders_;  // objects holding a body at the last sync, by address
    bool collidersGone_ = false;            // a collider was removed since the last sync
    bool bodiesChanged_ = true;             // a body was added or removed since the last sync
    uint64_t syncedVersion_ = ~uint64_t{0};
    mutable QueryTimings timings_;
};

}  // namespace hv
