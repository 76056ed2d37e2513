#include "platform/physics/Physics.h"

#include <chrono>

#include <algorithm>
#include <array>

#include "platform/reflect/Registry.h"

namespace hv {

namespace {
Pose poseOf(const GameObject& o) {
    return {o.position(), o.rotation(), o.lossyScale()};
}

bool samePose(const Pose& a, const Pose& b) {
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

template <class T>
void compact(std::vector<Ref<T>>& refs) {
    refs.erase(std::remove_if(refs.begin(), refs.end(), [](const Ref<T>& r) { return !r; }), refs.end());
}
}  // namespace

Physics::Physics(World& world) : world_(world) {}

// ---- components ----

void Physics::addCollider(Collider& c) {
    c.listIndex_ = static_cast<uint32_t>(colliders_.size());
    colliders_.push_back(&c);
}

void Physics::removeCollider(Collider& c) {
    if (!c.volume_.isNull()) engine_.removeVolume(c.volume_);
    c.volume_ = {};
    // The component is being destroyed: its place in the list is emptied at once and closed at the
    // next sync (searching the list here made unloading a scene quadratic).
    if (c.listIndex_ < colliders_.size() && colliders_[c.listIndex_] == &c)
        colliders_[c.listIndex_] = nullptr;
    collidersGone_ = true;
}

void Physics::addBody(Rigidbody& b) {
    bodies_.emplace_back(&b);
    bodiesChanged_ = true;
}

void Physics::removeBody(Rigidbody& b) {
    if (!b.body_.isNull()) engine_.removeBody(b.body_);
    b.body_ = {};
    // As for colliders: the next sync drops the expired handle.
    bodiesChanged_ = true;
}

VolumeDesc Physics::describe(const Collider& c) const {
    VolumeDesc d;
    c.describeShape(d);
    d.center = c.center_;
    d.isTrigger = c.isTrigger_;
    d.enabled = c.enabled_ && c.gameObject().activeInHierarchy();
    d.layer = c.gameObject().layer();
    d.owner = c.id();
    // A soldier's reach and its own body are one unit: they never report touching each other.
    d.holder = c.gameObject().id();
    return d;
}

void Physics::syncCollider(Collider& c) {
    GameObject& o = c.gameObject();
    const bool active = c.enabled_ && o.activeInHierarchy();
    auto placed = [&c](const VolumeDesc& d) {
        c.placedLayer_ = d.layer;
        c.placedEnabled_ = d.enabled;
        c.dirty_ = false;
    };
    if (c.volume_.isNull()) {
        if (!active) return;  // templates and hidden objects cost nothing until shown
        const VolumeDesc d = describe(c);
        c.placedPose_ = poseOf(o);
        c.placedBody_ = {};
        c.volume_ = engine_.addVolume(d, c.placedPose_);
        placed(d);
    } else if (c.dirty_) {
        const VolumeDesc d = describe(c);
        engine_.setVolumeDesc(c.volume_, d);
        placed(d);
    }
    // Compared with what was last given, not read back from the physics: only a change costs.
    if (c.placedLayer_ != o.layer()) {
        engine_.setVolumeLayer(c.volume_, o.layer());
        c.placedLayer_ = o.layer();
    }
    if (c.placedEnabled_ != active) {
        engine_.setVolumeEnabled(c.volume_, active);
        c.placedEnabled_ = active;
    }
    Rigidbody* rb = bodyOf(c);
    c.bodyOwner_ = rb ? rb->gameObject().id() : ObjectId{};
    const BodyId want = rb ? rb->body_ : BodyId{};
    if (!(c.placedBody_ == want)) {
        // Placed where its object is first, so that it keeps that offset from the body, or stays
        // there when it leaves one.
        c.placedPose_ = poseOf(o);
        engine_.setVolumePose(c.volume_, c.placedPose_);
        engine_.attachVolume(c.volume_, want);
        c.placedBody_ = want;
    }
    if (want.isNull() && active) {
        const Pose pose = poseOf(o);
        if (!samePose(pose, c.placedPose_)) {
            engine_.setVolumePose(c.volume_, pose);
            c.placedPose_ = pose;
        }
    }
}

Rigidbody* Physics::bodyOf(const Collider& c) const {
    for (const GameObject* o = &c.gameObject(); o; o = o->parent())
        if (holds(bodyHolders_, o)) return o->getComponent<Rigidbody>();
    return nullptr;
}

void Physics::syncIfStale() {
    if (syncedVersion_ != world_.sceneVersion()) syncScene();
}

void Physics::syncPoseOf(const Collider& c) {
    if (syncedVersion_ == world_.sceneVersion()) return;
    // The list's own entry, so that what was last given to the volume is kept up to date: the next
    // scene sync compares the object's pose with it.
    Collider* listed = c.listIndex_ < colliders_.size() ? colliders_[c.listIndex_] : nullptr;
    const GameObject& o = c.gameObject();
    const bool plain = listed == &c && !c.volume_.isNull() && !c.dirty_ && c.enabled_ && c.placedEnabled_ &&
                       o.activeInHierarchy() && c.placedLayer_ == o.layer() && c.placedBody_.isNull() &&
                       c.bodyOwner_.isNull() && !c.attachedRigidbody();
    if (!plain) return syncScene();
    const Pose pose = poseOf(o);
    if (!samePose(pose, listed->placedPose_)) {
        engine_.setVolumePose(listed->volume_, pose);
        listed->placedPose_ = pose;
    }
}

void Physics::syncScene() {
    syncedVersion_ = world_.sceneVersion();
    if (bodiesChanged_) {
        compact(bodies_);
        bodyHolders_.clear();
        for (auto& r : bodies_)
            bodyHolders_.push_back(&r->gameObject());
        std::sort(bodyHolders_.begin(), bodyHolders_.end());
        bodiesChanged_ = false;
    }
    if (collidersGone_) {
        colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), nullptr), colliders_.end());
        for (size_t i = 0; i < colliders_.size(); ++i)
            colliders_[i]->listIndex_ = static_cast<uint32_t>(i);
        collidersGone_ = false;
    }
    for (auto& r : bodies_) {
        Rigidbody& b = *r;
        GameObject& o = b.gameObject();
        if (b.body_.isNull()) {
            if (!o.activeInHierarchy()) continue;
            BodyDesc d;
            d.position = o.position();
            d.rotation = o.rotation();
            d.velocity = b.pendingVelocity_;
            d.mass = b.mass_;
            d.drag = b.drag_;
            d.useGravity = b.useGravity_;
            d.isKinematic = b.isKinematic_;
            d.owner = b.id();
            b.body_ = engine_.addBody(d);
            b.lastPosition_ = d.position;
            b.lastRotation_ = d.rotation;
            continue;
        }
        // A kinematic body, or one whose object was moved by hand, goes where its object is.
        if (b.isKinematic_ || !(o.position() == b.lastPosition_) || !(o.rotation() == b.lastRotation_)) {
            engine_.setBodyPose(b.body_, o.position(), o.rotation());
            b.lastPosition_ = o.position();
            b.lastRotation_ = o.rotation();
        }
    }
    // The colliders and their objects lie all over the heap, and most of the time here went in
    // waiting for them: each is asked for a few colliders ahead, its object a few after that.
    const size_t n = colliders_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) __builtin_prefetch(colliders_[i + 8]);
        if (i + 4 < n) __builtin_prefetch(&colliders_[i + 4]->gameObject());
        syncCollider(*colliders_[i]);
    }
}

void Physics::fixedStep(float dt) {
    syncScene();
    // Bodies of hidden objects stay where they are.
    for (auto& r : bodies_) {
        Rigidbody& b = *r;
        if (RigidBody* s = engine_.body(b.body_); s && !b.gameObject().activeInHierarchy())
            s->setVelocity({});
    }
    engine_.step(dt);
    for (auto& r : bodies_) {
        Rigidbody* b = r.get();
        if (!b || b->body_.isNull() || b->isKinematic_ || !b->gameObject().activeInHierarchy()) continue;
        const RigidBody* s = engine_.body(b->body_);
        b->gameObject().setPosition(s->position());
        b->gameObject().setRotation(s->rotation());
        b->lastPosition_ = b->gameObject().position();
        b->lastRotation_ = b->gameObject().rotation();
    }
    // Contacts are handed out after the step; what they change shows at the next one.
    engine_.takeTriggerEvents(events_);
    const bool timing = world_.timingEnabled();
    const auto start = timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    for (const TriggerEvent& e : events_)
        deliver(e);
    if (timing)
        timings_.contactSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Collider* Physics::colliderOf(ObjectId owner) const {
    // Volumes are owned by colliders only, and an id resolves to the very object it named or to
    // nothing: no cast needs checking.
    return static_cast<Collider*>(world_.resolve(owner));
}

void Physics::deliver(const TriggerEvent& e) {
    Collider* a = colliderOf(e.ownerA);
    Collider* b = colliderOf(e.ownerB);
    if (!a || !b) return;  // a side that is gone hears nothing and says nothing
    const ObjectId idA = a->id(), idB = b->id();
    const uint8_t handler = e.phase == TriggerPhase::Enter  ? kOnTriggerEnter
                            : e.phase == TriggerPhase::Stay ? kOnTriggerStay
                                                            : kOnTriggerExit;
    tell(*a, *b, e.phase, handler);
    // Either side may have gone while the first was told.
    if (world_.resolve(idA) == static_cast<Object*>(a) && world_.resolve(idB) == static_cast<Object*>(b))
        tell(*b, *a, e.phase, handler);
}

void Physics::tell(Collider& self, Collider& other, TriggerPhase phase, uint8_t handler) {
    tellObject(self.gameObject(), other, phase, handler);
    // The object of the body this volume moved with in the step (Collider::attachedRigidbody), as
    // the scene's sync before the step found it.
    if (self.bodyOwner_.isNull()) return;
    Object* bodyOwner = world_.resolve(self.bodyOwner_);
    if (bodyOwner && bodyOwner != &self.gameObject())
        tellObject(*static_cast<GameObject*>(bodyOwner), other, phase, handler);
}

void Physics::tellObject(GameObject& o, Collider& other, TriggerPhase phase, uint8_t handler) {
    // Only the behaviours that override this phase's handler hear of it; the others would run
    // Behaviour's empty one.
    if (!(o.contactHandlers() & handler)) return;
    const ObjectId otherId = other.id();
    auto call = [&](Behaviour& bh, ObjectId id) {
        // A behaviour or volume destroyed meanwhile no longer resolves to itself and is skipped.
        if (world_.resolve(id) != static_cast<Object*>(&bh) ||
            world_.resolve(otherId) != static_cast<Object*>(&other))
            return;
        switch (phase) {
            case TriggerPhase::Enter:
                bh.onTriggerEnter(other);
                break;
            case TriggerPhase::Stay:
                bh.onTriggerStay(other);
                break;
            case TriggerPhase::Exit:
                bh.onTriggerExit(other);
                break;
        }
    };
    const std::vector<Behaviour*>& receivers = o.contactReceivers();
    if (receivers.size() == 1) {
        // The common case: one listener, told once, so nothing it does to the list matters.
        Behaviour& bh = *receivers[0];
        if (bh.handlers() & handler) call(bh, bh.id());
        return;
    }
    // Several: the list is copied first, since a handler may add or remove components. The copy is
    // kept between contacts so that delivering allocates nothing; contacts are not delivered from
    // inside a contact, so it is never in use twice.
    auto& behaviours = contactReceivers_;
    behaviours.clear();
    for (Behaviour* bh : receivers)
        if (bh->handlers() & handler) behaviours.emplace_back(bh, bh->id());
    for (auto& [bh, id] : behaviours)
        call(*bh, id);
}

// ---- queries ----

std::vector<Collider*> Physics::overlapSphere(Vec3 center, float radius, uint32_t layerMask) const {
    std::vector<Collider*> out;
    overlapSphere(center, radius, layerMask, out);
    return out;
}

void Physics::overlapSphere(Vec3 center, float radius, uint32_t layerMask,
                            std::vector<Collider*>& out) const {
    const bool timing = world_.timingEnabled();
    const auto start = timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const_cast<Physics*>(this)->syncIfStale();
    out.clear();
    engine_.overlapSphere(center, radius, layerMask, queryBuffer_);
    for (VolumeId v : queryBuffer_)
        if (const VolumeDesc* d = engine_.volumeDesc(v))
            if (Collider* c = colliderOf(d->owner)) out.push_back(c);
    if (timing) {
        ++timings_.queries;
        timings_.querySeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

std::vector<ColliderHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                             uint32_t layerMask) const {
    const_cast<Physics*>(this)->syncIfStale();
    std::vector<ColliderHit> out;
    engine_.raycastAll(origin, direction, maxDistance, layerMask, hitBuffer_);
    for (const RaycastHit& h : hitBuffer_)
        if (Collider* c = colliderOf(h.owner)) out.push_back({c, h.point, h.normal, h.distance});
    return out;
}

}  // namespace hv
