#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "platform/physics/ShapeQueries.h"

namespace hv {

namespace {

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

PhysicsWorld::PhysicsWorld(const Settings& settings) : settings_(settings), grid_(settings.cellSize) {}

uint32_t PhysicsWorld::slotOf(VolumeId id) const {
    if (id.index == 0 || id.index > volumes_.size()) return kNone;
    const VolumeSlot& v = volumes_[id.index - 1];
    return v.alive && v.generation == id.generation ? id.index - 1 : kNone;
}

uint32_t PhysicsWorld::slotOf(BodyId id) const {
    if (id.index == 0 || id.index > bodies_.size()) return kNone;
    const BodySlot& b = bodies_[id.index - 1];
    return b.alive && b.generation == id.generation ? id.index - 1 : kNone;
}

// --- Volumes ---

VolumeId PhysicsWorld::addVolume(const VolumeDesc& desc, const Pose& pose, BodyId body) {
    uint32_t slot;
    if (!freeVolumes_.empty()) {
        slot = freeVolumes_.back();
        freeVolumes_.pop_back();
    } else {
        slot = static_cast<uint32_t>(volumes_.size());
        volumes_.emplace_back();
        hot_.emplace_back();
    }
    VolumeSlot& v = volumes_[slot];
    v.desc = desc;
    v.desc.layer = std::clamp(desc.layer, 0, 31);
    v.pose = pose;
    v.alive = true;
    VolumeHot& h = hot_[slot];
    h.serial = nextSerial_++;
    h.inGrid = false;
    h.body = kNone;
    h.isTrigger = v.desc.isTrigger;
    ++volumeCount_;
    refreshShape(slot);
    if (!body.isNull()) attachVolume(volumeIdOf(slot), body);
    return volumeIdOf(slot);
}

bool PhysicsWorld::removeVolume(VolumeId id) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return false;
    detach(slot);
    VolumeSlot& v = volumes_[slot];
    if (hot_[slot].inGrid) grid_.remove(slot);
    hot_[slot].inGrid = false;
    markChanged(slot);
    v.alive = false;
    ++v.generation;
    freeVolumes_.push_back(slot);
    --volumeCount_;
    return true;
}

void PhysicsWorld::refreshShape(uint32_t slot) {
    hot_[slot].shape = makeWorldShape(volumes_[slot].desc, volumes_[slot].pose);
    syncGrid(slot);
}

void PhysicsWorld::markChanged(uint32_t slot) {
    if (hot_[slot].changed) return;
    hot_[slot].changed = true;
    changed_.push_back(slot);
}

void PhysicsWorld::syncGrid(uint32_t slot) {
    markChanged(slot);
    const VolumeSlot& v = volumes_[slot];
    VolumeHot& h = hot_[slot];
    bool want = v.alive && v.desc.enabled;
    if (want && h.inGrid) {
        grid_.update(slot, boundsOf(h.shape));
    } else if (want) {
        grid_.insert(slot, boundsOf(h.shape), layerBit(v.desc.layer));
    } else if (h.inGrid) {
        grid_.remove(slot);
    }
    h.inGrid = want;
}

void PhysicsWorld::setVolumePose(VolumeId id, const Pose& pose) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    // The scene pushes every pose each step; an unchanged one must not cost a contact re-test.
    const Pose& now = volumes_[slot].pose;
    if (now.position == pose.position && now.rotation == pose.rotation && now.scale == pose.scale) return;
    volumes_[slot].pose = pose;
    captureOffset(slot);
    refreshShape(slot);
}

void PhysicsWorld::setVolumeDesc(VolumeId id, const VolumeDesc& desc) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    VolumeSlot& v = volumes_[slot];
    v.desc = desc;
    v.desc.layer = std::clamp(desc.layer, 0, 31);
    hot_[slot].isTrigger = v.desc.isTrigger;
    refreshShape(slot);
    if (hot_[slot].inGrid) grid_.setFilter(slot, layerBit(v.desc.layer));
}

void PhysicsWorld::setVolumeEnabled(VolumeId id, bool enabled) {
    uint32_t slot = slotOf(id);
    if (slot == kNone || volumes_[slot].desc.enabled == enabled) return;
    volumes_[slot].desc.enabled = enabled;
    syncGrid(slot);
}

void PhysicsWorld::setVolumeTrigger(VolumeId id, bool isTrigger) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    volumes_[slot].desc.isTrigger = isTrigger;
    hot_[slot].isTrigger = isTrigger;
    markChanged(slot);
}

void PhysicsWorld::setVolumeLayer(VolumeId id, int layer) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    volumes_[slot].desc.layer = std::clamp(layer, 0, 31);
    if (hot_[slot].inGrid) grid_.setFilter(slot, layerBit(volumes_[slot].desc.layer));
}

void PhysicsWorld::setVolumeOwner(VolumeId id, ObjectId owner) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    volumes_[slot].desc.owner = owner;
    markChanged(slot);
}

void PhysicsWorld::attachVolume(VolumeId id, BodyId body) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    uint32_t b = slotOf(body);
    if (hot_[slot].body == b) return;
    detach(slot);
    if (b == kNone) return;
    hot_[slot].body = b;
    bodies_[b].volumes.push_back(slot);
    captureOffset(slot);
    markChanged(slot);
}

void PhysicsWorld::detach(uint32_t slot) {
    VolumeHot& h = hot_[slot];
    if (h.body == kNone) return;
    std::vector<uint32_t>& list = bodies_[h.body].volumes;
    list.erase(std::find(list.begin(), list.end(), slot));
    h.body = kNone;
    markChanged(slot);
}

void PhysicsWorld::captureOffset(uint32_t slot) {
    if (hot_[slot].body == kNone) return;
    VolumeSlot& v = volumes_[slot];
    const RigidBody& b = bodies_[hot_[slot].body].body;
    Quat inv = b.rotation_.inverse();
    v.relPosition = inv * (v.pose.position - b.position_);
    v.relRotation = (inv * v.pose.rotation).normalized();
}

void PhysicsWorld::followBody(uint32_t bodySlot) {
    const RigidBody& b = bodies_[bodySlot].body;
    for (uint32_t slot : bodies_[bodySlot].volumes) {
        VolumeSlot& v = volumes_[slot];
        v.pose.position = b.position_ + b.rotation_ * v.relPosition;
        v.pose.rotation = b.rotation_ * v.relRotation;
        refreshShape(slot);
    }
}

const VolumeDesc* PhysicsWorld::volumeDesc(VolumeId id) const {
    uint32_t slot = slotOf(id);
    return slot == kNone ? nullptr : &volumes_[slot].desc;
}

std::optional<Pose> PhysicsWorld::volumePose(VolumeId id) const {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return std::nullopt;
    return volumes_[slot].pose;
}

std::optional<WorldShape> PhysicsWorld::volumeShape(VolumeId id) const {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return std::nullopt;
    return hot_[slot].shape;
}

BodyId PhysicsWorld::volumeBody(VolumeId id) const {
    uint32_t slot = slotOf(id);
    if (slot == kNone || hot_[slot].body == kNone) return {};
    uint32_t b = hot_[slot].body;
    return {b + 1, bodies_[b].generation};
}

// --- Rigid bodies ---

BodyId PhysicsWorld::addBody(const BodyDesc& desc) {
    uint32_t slot;
    if (!freeBodies_.empty()) {
        slot = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        slot = static_cast<uint32_t>(bodies_.size());
        bodies_.emplace_back();
    }
    BodySlot& b = bodies_[slot];
    b.body = RigidBody(desc);
    b.alive = true;
    b.volumes.clear();
    return {slot + 1, b.generation};
}

bool PhysicsWorld::removeBody(BodyId id) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return false;
    BodySlot& b = bodies_[slot];
    for (uint32_t v : b.volumes) {
        hot_[v].body = kNone;
        markChanged(v);
    }
    b.volumes.clear();
    b.alive = false;
    ++b.generation;
    freeBodies_.push_back(slot);
    return true;
}

RigidBody* PhysicsWorld::body(BodyId id) {
    uint32_t slot = slotOf(id);
    return slot == kNone ? nullptr : &bodies_[slot].body;
}

const RigidBody* PhysicsWorld::body(BodyId id) const {
    uint32_t slot = slotOf(id);
    return slot == kNone ? nullptr : &bodies_[slot].body;
}

void PhysicsWorld::setBodyPose(BodyId id, Vec3 position, Quat rotation) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    RigidBody& b = bodies_[slot].body;
    b.position_ = position;
    b.rotation_ = rotation.normalized();
    followBody(slot);
}

void PhysicsWorld::addForce(BodyId id, Vec3 force, ForceMode mode) {
    if (RigidBody* b = body(id)) b->addForce(force, mode);
}

void PhysicsWorld::addExplosionForce(BodyId id, float force, Vec3 center, float radius, float upwardsModifier,
                                     ForceMode mode) {
    uint32_t slot = slotOf(id);
    if (slot == kNone || !(radius > 0)) return;
    BodySlot& bs = bodies_[slot];
    if (bs.body.isKinematic()) return;
    Vec3 nearest = bs.body.position_;
    float best = std::numeric_limits<float>::infinity();
    for (uint32_t v : bs.volumes) {
        if (!volumes_[v].desc.enabled) continue;
        Vec3 p = closestPointOn(hot_[v].shape, center);
        float d2 = (p - center).sqrLength();
        if (d2 < best) {
            best = d2;
            nearest = p;
        }
    }
    float distanceToBody = (nearest - center).length();
    if (distanceToBody > radius) return;
    Vec3 origin = center - Vec3::up() * upwardsModifier;
    Vec3 dir = (nearest - origin).normalized();
    if (dir.sqrLength() == 0) dir = (bs.body.position_ - origin).normalized();
    if (dir.sqrLength() == 0) dir = Vec3::up();
    bs.body.addForce(dir * (force * (1.0f - distanceToBody / radius)), mode);
}

// --- Stepping ---

void PhysicsWorld::restOnGround(uint32_t bodySlot) {
    BodySlot& bs = bodies_[bodySlot];
    float lowest = std::numeric_limits<float>::infinity();
    for (uint32_t v : bs.volumes) {
        if (volumes_[v].desc.enabled && !hot_[v].isTrigger)
            lowest = std::min(lowest, boundsOf(hot_[v].shape).min.y);
    }
    float ground = *settings_.groundHeight;
    if (!(lowest < ground)) return;
    bs.body.position_.y += ground - lowest;
    if (bs.body.velocity_.y < 0) bs.body.velocity_.y = 0;
    followBody(bodySlot);
}

void PhysicsWorld::step(float dt) {
    assert(!stepping_ && "PhysicsWorld::step is not re-entrant");
    stepping_ = true;
    for (uint32_t i = 0; i < bodies_.size(); ++i) {
        BodySlot& bs = bodies_[i];
        if (!bs.alive) continue;
        if (bs.body.integrate(dt, settings_.gravity)) followBody(i);
        if (settings_.groundHeight && !bs.body.isKinematic()) restOnGround(i);
    }
    grid_.refreshBounds();
    findTriggerPairs();
    ++stepCount_;
    stepping_ = false;
}

void PhysicsWorld::findTriggerPairs() {
    // Only volumes changed since the last step can start or end a contact; a pair of two unchanged
    // volumes stays as it was.
    candidates_.clear();
    for (uint32_t slot : changed_) {
        const VolumeHot& t = hot_[slot];
        if (!t.inGrid) continue;  // disabled or removed: its pairs end below
        grid_.query(boundsOf(t.shape), kAllLayers, [&](uint32_t other) {
            if (other == slot) return;
            const VolumeHot& o = hot_[other];
            if (!t.isTrigger && !o.isTrigger) return;
            // Two changed volumes meet once, from the lower slot.
            if (o.changed && other < slot) return;
            if (t.body != kNone && t.body == o.body) return;
            if (!shapesOverlap(t.shape, o.shape)) return;
            if (t.serial < o.serial) {
                candidates_.push_back({t.serial, o.serial, slot, other, false});
            } else {
                candidates_.push_back({o.serial, t.serial, other, slot, false});
            }
        });
    }
    auto key = [](const auto& x) { return std::pair(x.serialA, x.serialB); };
    std::sort(candidates_.begin(), candidates_.end(),
              [&](const Candidate& l, const Candidate& r) { return key(l) < key(r); });

    // pairs_ is kept in the order the pairs began to touch: survivors keep their places and new pairs
    // go at the end, so the events come out in that order without sorting. A pair with a changed
    // volume goes on only when it is among the candidates.
    nextPairs_.clear();
    events_.clear();
    for (const Pair& p : pairs_) {
        if (!hot_[p.slotA].changed && !hot_[p.slotB].changed) {
            nextPairs_.push_back(p);
            events_.push_back({TriggerPhase::Stay, p.a, p.b, p.ownerA, p.ownerB});
            continue;
        }
        auto it = std::lower_bound(candidates_.begin(), candidates_.end(), key(p),
                                   [&](const Candidate& c, const auto& k) { return key(c) < k; });
        if (it == candidates_.end() || key(*it) != key(p)) {
            events_.push_back({TriggerPhase::Exit, p.a, p.b, p.ownerA, p.ownerB});
            continue;
        }
        it->matched = true;
        nextPairs_.push_back(pairOf(*it, p.order));
        const Pair& q = nextPairs_.back();
        events_.push_back({TriggerPhase::Stay, q.a, q.b, q.ownerA, q.ownerB});
    }
    // Pairs that began in this step, by creation of their volumes.
    for (const Candidate& c : candidates_) {
        if (c.matched) continue;
        nextPairs_.push_back(pairOf(c, nextPairOrder_++));
        const Pair& q = nextPairs_.back();
        events_.push_back({TriggerPhase::Enter, q.a, q.b, q.ownerA, q.ownerB});
    }
    pairs_.swap(nextPairs_);
    for (uint32_t slot : changed_)
        hot_[slot].changed = false;
    changed_.clear();
}

PhysicsWorld::Pair PhysicsWorld::pairOf(const Candidate& c, uint64_t order) const {
    return {c.serialA,
            c.serialB,
            c.slotA,
            c.slotB,
            order,
            volumeIdOf(c.slotA),
            volumeIdOf(c.slotB),
            volumes_[c.slotA].desc.owner,
            volumes_[c.slotB].desc.owner};
}

// --- Queries ---

size_t PhysicsWorld::overlapSphere(Vec3 center, float radius, uint32_t layerMask, std::vector<VolumeId>& out,
                                   TriggerQuery triggers) const {
    out.clear();
    if (!(radius >= 0) || !std::isfinite(radius) || !finite(center)) return 0;
    scratchFound_.clear();
    bool skipTriggers = triggers == TriggerQuery::Ignore;
    grid_.query(Aabb::around(center, {radius, radius, radius}), layerMask, [&](uint32_t slot) {
        const VolumeHot& h = hot_[slot];
        if (!(skipTriggers && h.isTrigger) && touchesSphere(h.shape, center, radius)) {
            scratchFound_.push_back({h.serial, slot});
        }
    });
    std::sort(scratchFound_.begin(), scratchFound_.end());
    for (const auto& [serial, slot] : scratchFound_)
        out.push_back(volumeIdOf(slot));
    return out.size();
}

size_t PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                std::vector<RaycastHit>& out, TriggerQuery triggers) const {
    out.clear();
    float len = direction.length();
    if (!(len > 1e-6f) || !std::isfinite(len) || !finite(origin) || !(maxDistance >= 0)) return 0;
    Vec3 dir = direction / len;
    bool skipTriggers = triggers == TriggerQuery::Ignore;
    grid_.raycast(origin, dir, maxDistance, layerMask, [&](uint32_t slot) {
        const VolumeHot& h = hot_[slot];
        ShapeRayHit hit;
        if (!(skipTriggers && h.isTrigger) && raycastShape(h.shape, origin, dir, maxDistance, hit)) {
            out.push_back({origin + dir * hit.distance, hit.normal, hit.distance, volumeIdOf(slot),
                           volumes_[slot].desc.owner});
        }
    });
    // Ties go to the volume created first, so the order does not depend on the grid.
    std::sort(out.begin(), out.end(), [&](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return hot_[a.volume.index - 1].serial < hot_[b.volume.index - 1].serial;
    });
    return out.size();
}

std::optional<Vec3> PhysicsWorld::closestPoint(VolumeId id, Vec3 point) const {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return std::nullopt;
    return closestPointOn(hot_[slot].shape, point);
}

}  // namespace hv
