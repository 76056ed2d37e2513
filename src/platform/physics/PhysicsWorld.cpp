/*
 * Simulates rigid bodies and the volumes attached to them, and reports which volumes begin, keep
 * on or stop touching a trigger. Slots hold volumes and bodies; setters refresh a volume's world
 * shape and its box in the grid, and queue the slot in changed_. A step moves the bodies, carries
 * their volumes along, then turns the queued changes into candidate pairs, tests them and writes
 * the events. Candidates outlive the step, so pairs where nothing changed cost no shape test.
 * Sphere and ray queries read the same grid and shapes directly, so they see pose changes at once,
 * without waiting for a step.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "platform/physics/ShapeQueries.h"

namespace hv {

namespace {

// NaN fails here as well as infinity, so the queries can turn down both with one call.
bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

PhysicsWorld::PhysicsWorld(const Settings& settings) : settings_(settings), grid_(settings.cellSize) {}

// Handles carry slot + 1, so index 3 means slot 2 and 0 is null; testing for 0 first keeps the
// subtraction from wrapping. A handle whose volume was removed fails on the generation even if the
// slot is in use again.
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
        // volumes_ and hot_ grow together, since one slot number indexes both.
        slot = static_cast<uint32_t>(volumes_.size());
        volumes_.emplace_back();
        hot_.emplace_back();
    }
    VolumeSlot& v = volumes_[slot];
    v.desc = desc;
    // The layer becomes a bit of a 32-bit mask, so it is kept in 0 to 31: 40 is stored as 31 and
    // -1 as 0.
    v.desc.layer = std::clamp(desc.layer, 0, 31);
    v.pose = pose;
    v.alive = true;
    VolumeHot& h = hot_[slot];
    // Serials count up and are not handed out again when a slot is reused. They give results their
    // creation order and let a candidate notice that its slot has a new occupant. The changed flag
    // is left as it is, because a slot freed since the last step is still queued in changed_.
    h.serial = nextSerial_++;
    h.inGrid = false;
    h.look = kLookAll;
    h.body = kNone;
    h.holder = v.desc.holder;
    h.isTrigger = v.desc.isTrigger;
    ++volumeCount_;
    refreshShape(slot);
    if (!body.isNull()) attachVolume(volumeIdOf(slot), body);
    return volumeIdOf(slot);
}

// The contacts are not ended here. The slot leaves the grid, so the next step drops its candidates
// and sends Exit for those that were touching.
bool PhysicsWorld::removeVolume(VolumeId id) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return false;
    detach(slot);
    VolumeSlot& v = volumes_[slot];
    if (hot_[slot].inGrid) grid_.remove(slot);
    hot_[slot].inGrid = false;
    markChanged(slot);
    v.alive = false;
    // Handles given out so far stop matching from here on, before the slot can be reused.
    ++v.generation;
    freeVolumes_.push_back(slot);
    --volumeCount_;
    return true;
}

// Must run after every change of pose or description, because the grid box and all tests work from
// the cached shape. Disabled volumes get their shape refreshed too.
void PhysicsWorld::refreshShape(uint32_t slot) {
    hot_[slot].shape = makeWorldShape(volumes_[slot].desc, volumes_[slot].pose);
    syncGrid(slot);
}

// The flag keeps each slot in changed_ once, however many setters touch it between two steps.
// findTriggerPairs clears both.
void PhysicsWorld::markChanged(uint32_t slot) {
    if (hot_[slot].changed) return;
    hot_[slot].changed = true;
    changed_.push_back(slot);
}

// Brings the grid in line with the slot: inserts, updates or removes it as its enabled state and
// shape require. The stored box is wider than the shape by a margin, so small moves leave the grid
// alone. With a margin of 0.1, a shape spanning 0 to 1 is stored as -0.1 to 1.1, and a move of
// 0.05 stays inside.
void PhysicsWorld::syncGrid(uint32_t slot) {
    markChanged(slot);
    const VolumeSlot& v = volumes_[slot];
    VolumeHot& h = hot_[slot];
    bool want = v.alive && v.desc.enabled;
    if (want) {
        const Aabb exact = boundsOf(h.shape);
        // Within its box the volume's candidates stay as they are; beyond it they are looked for again.
        if (!h.inGrid || !(h.fat.contains(exact.min) && h.fat.contains(exact.max))) {
            const float m = std::max(settings_.fatMargin, 0.0f);
            // A volume entering the grid has no candidates to rely on and must look for all of
            // them. One that only outgrew its box can skip those it already had, which prevFat
            // helps to recognise. A pending full look is not downgraded.
            if (!h.inGrid) {
                h.look = kLookAll;
            } else if (h.look == kLookNone) {
                h.look = kLookMoved;
                h.prevFat = h.fat;  // as it was at the last step, however often it moves before the next
            }
            h.fat = {exact.min - Vec3{m, m, m}, exact.max + Vec3{m, m, m}};
            if (h.inGrid) {
                grid_.update(slot, h.fat);
            } else {
                grid_.insert(slot, h.fat, layerBit(v.desc.layer));
            }
        }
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
    // An attached volume moved by hand takes its new place relative to the body. Without this the
    // next followBody would put it back at the old offset.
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
    hot_[slot].holder = v.desc.holder;
    // A new trigger flag or holder can allow pairs that were ruled out before, even if the box did
    // not move, so the volume looks for all candidates again.
    hot_[slot].look = kLookAll;
    refreshShape(slot);
    // Updating a box in the grid does not pass the layer, so a changed layer has to be set
    // separately.
    if (hot_[slot].inGrid) grid_.setFilter(slot, layerBit(v.desc.layer));
}

void PhysicsWorld::setVolumeEnabled(VolumeId id, bool enabled) {
    uint32_t slot = slotOf(id);
    if (slot == kNone || volumes_[slot].desc.enabled == enabled) return;
    volumes_[slot].desc.enabled = enabled;
    // The shape was kept current while the volume was disabled, so only the grid needs to catch
    // up.
    syncGrid(slot);
}

void PhysicsWorld::setVolumeTrigger(VolumeId id, bool isTrigger) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    volumes_[slot].desc.isTrigger = isTrigger;
    hot_[slot].isTrigger = isTrigger;
    // Two solid volumes are never candidates, so one that becomes a trigger has to look for
    // partners it overlapped all along. The box is unaffected and the grid needs no update.
    hot_[slot].look = kLookAll;
    markChanged(slot);
}

// Layers filter queries only. Contacts are looked for on all layers, so nothing is marked as
// changed here.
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
    // Events carry the owners stored in the candidate, and a candidate is only refreshed when one
    // of its volumes is marked.
    markChanged(slot);
}

// Moves the volume from its present body, if it has one, to the end of the new body's list, and
// records its current pose as the offset to keep. A null or stale body just detaches it. Attaching
// again to the same body changes nothing, not even the offset.
void PhysicsWorld::attachVolume(VolumeId id, BodyId body) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return;
    uint32_t b = slotOf(body);
    if (hot_[slot].body == b) return;
    detach(slot);
    if (b == kNone) return;
    hot_[slot].body = b;
    BodySlot& bs = bodies_[b];
    VolumeSlot& v = volumes_[slot];
    v.prevInBody = bs.lastVolume;
    v.nextInBody = kNone;
    if (bs.lastVolume != kNone)
        volumes_[bs.lastVolume].nextInBody = slot;
    else
        bs.firstVolume = slot;
    bs.lastVolume = slot;
    captureOffset(slot);
    markChanged(slot);
}

// Unlinks the volume from its body's doubly linked list. Where there is no neighbour on a side,
// the body's first or last link is corrected instead. The volume keeps its pose.
void PhysicsWorld::detach(uint32_t slot) {
    VolumeHot& h = hot_[slot];
    if (h.body == kNone) return;
    BodySlot& bs = bodies_[h.body];
    VolumeSlot& v = volumes_[slot];
    (v.prevInBody != kNone ? volumes_[v.prevInBody].nextInBody : bs.firstVolume) = v.nextInBody;
    (v.nextInBody != kNone ? volumes_[v.nextInBody].prevInBody : bs.lastVolume) = v.prevInBody;
    v.prevInBody = v.nextInBody = kNone;
    h.body = kNone;
    h.look = kLookAll;  // volumes of its old body may touch it now
    markChanged(slot);
}

// Stores the volume's pose in the body's frame, the inverse of what followBody computes. For an
// unrotated body at x = 2 and a volume at x = 5 the offset is 3; once the body is at x = 10, the
// volume goes to 13.
void PhysicsWorld::captureOffset(uint32_t slot) {
    if (hot_[slot].body == kNone) return;
    VolumeSlot& v = volumes_[slot];
    const RigidBody& b = bodies_[hot_[slot].body].body;
    Quat inv = b.rotation_.inverse();
    v.relPosition = inv * (v.pose.position - b.position_);
    v.relRotation = (inv * v.pose.rotation).normalized();
}

// Poses are worked out from the stored offsets, not from the previous pose, so rounding errors do
// not pile up over many steps. The scale is left alone.
void PhysicsWorld::followBody(uint32_t bodySlot) {
    const RigidBody& b = bodies_[bodySlot].body;
    for (uint32_t slot = bodies_[bodySlot].firstVolume; slot != kNone; slot = volumes_[slot].nextInBody) {
        VolumeSlot& v = volumes_[slot];
        v.pose.position = b.position_ + b.rotation_ * v.relPosition;
        v.pose.rotation = b.rotation_ * v.relRotation;
        refreshShape(slot);
    }
}

// The pointer leads to the slot's own description, so later setter calls show through it. Null for
// a stale handle.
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
    // The handle is rebuilt from the slot. removeBody clears this link in all its volumes, so the
    // generation read here belongs to a living body.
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
    b.firstVolume = b.lastVolume = kNone;
    return {slot + 1, b.generation};
}

// The body's volumes survive it, unattached and where they were. They look for all candidates
// again, since volumes of one body could not pair with each other until now.
bool PhysicsWorld::removeBody(BodyId id) {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return false;
    BodySlot& b = bodies_[slot];
    for (uint32_t v = b.firstVolume; v != kNone;) {
        // Read before the links are cleared, or the walk would end after the first volume.
        const uint32_t next = volumes_[v].nextInBody;
        volumes_[v].prevInBody = volumes_[v].nextInBody = kNone;
        hot_[v].body = kNone;
        hot_[v].look = kLookAll;
        markChanged(v);
        v = next;
    }
    b.firstVolume = b.lastVolume = kNone;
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

// Pushes the body away from the centre with a force that falls off linearly to zero at the radius,
// measured to the closest point of its enabled volumes, triggers included. With force 100, radius
// 10 and a closest point 2.5 away, 75 is applied. Kinematic bodies and a radius that is not
// positive are ignored.
void PhysicsWorld::addExplosionForce(BodyId id, float force, Vec3 center, float radius, float upwardsModifier,
                                     ForceMode mode) {
    uint32_t slot = slotOf(id);
    if (slot == kNone || !(radius > 0)) return;
    BodySlot& bs = bodies_[slot];
    if (bs.body.isKinematic()) return;
    // The body's own position stands in when it has no enabled volume.
    Vec3 nearest = bs.body.position_;
    float best = std::numeric_limits<float>::infinity();
    for (uint32_t v = bs.firstVolume; v != kNone; v = volumes_[v].nextInBody) {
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
    // Lowering the origin tilts the push upwards. It affects the direction only; the falloff still
    // uses the real centre.
    Vec3 origin = center - Vec3::up() * upwardsModifier;
    Vec3 dir = (nearest - origin).normalized();
    // The direction is zero when the closest point coincides with the origin. The body's position
    // is tried next, and straight up is the last resort.
    if (dir.sqrLength() == 0) dir = (bs.body.position_ - origin).normalized();
    if (dir.sqrLength() == 0) dir = Vec3::up();
    bs.body.addForce(dir * (force * (1.0f - distanceToBody / radius)), mode);
}

// --- Stepping ---

void PhysicsWorld::restOnGround(uint32_t bodySlot) {
    BodySlot& bs = bodies_[bodySlot];
    float lowest = std::numeric_limits<float>::infinity();
    for (uint32_t v = bs.firstVolume; v != kNone; v = volumes_[v].nextInBody) {
        if (volumes_[v].desc.enabled && !hot_[v].isTrigger)
            lowest = std::min(lowest, boundsOf(hot_[v].shape).min.y);
    }
    float ground = *settings_.groundHeight;
    // Without an enabled solid volume, lowest is still infinity and the body is left alone.
    if (!(lowest < ground)) return;
    bs.body.position_.y += ground - lowest;
    if (bs.body.velocity_.y < 0) bs.body.velocity_.y = 0;
    followBody(bodySlot);
}

// All bodies reach their final pose, ground correction included, before contacts are looked for,
// so the events describe the state at the end of the step.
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

// A pair needs at least one trigger, and two volumes with the same holder or on the same body do
// not count.
bool PhysicsWorld::mayPair(const VolumeHot& x, const VolumeHot& y) const {
    if (!x.isTrigger && !y.isTrigger) return false;
    if (!x.holder.isNull() && x.holder == y.holder) return false;
    // Two unattached volumes both have kNone as body, which must not pass for sharing one.
    return x.body == kNone || x.body != y.body;
}

void PhysicsWorld::addCandidate(uint32_t slotA, uint32_t slotB) {
    // The older volume comes first, so a pair found from either side gets the same key and is
    // stored once.
    if (hot_[slotB].serial < hot_[slotA].serial) std::swap(slotA, slotB);
    const uint64_t serialA = hot_[slotA].serial, serialB = hot_[slotB].serial;
    if (candidateOf_.find(serialA, serialB) != PairTable::kMissing) return;
    uint32_t index;
    if (!freeCandidates_.empty()) {
        index = freeCandidates_.back();
        freeCandidates_.pop_back();
    } else {
        index = static_cast<uint32_t>(candidates_.size());
        candidates_.emplace_back();
    }
    Candidate& c = candidates_[index];
    c = Candidate{};
    c.serialA = serialA;
    c.serialB = serialB;
    c.slotA = slotA;
    c.slotB = slotB;
    c.live = true;
    c.fresh = true;
    candidateOf_.insert(serialA, serialB, index);
}

// Must not be called while pairs_ still lists the index, because the entry may be reused for
// another pair.
void PhysicsWorld::freeCandidate(uint32_t index) {
    Candidate& c = candidates_[index];
    candidateOf_.erase(c.serialA, c.serialB);
    c.live = false;
    freeCandidates_.push_back(index);
}

// Decides whether the pair touches now and whether it should be given up; the caller compares that
// with the previous state and sends the events.
void PhysicsWorld::retest(Candidate& c) {
    const VolumeHot& x = hot_[c.slotA];
    const VolumeHot& y = hot_[c.slotB];
    // A removed volume's slot may already hold a newcomer, which its serial tells apart.
    if (x.serial != c.serialA || y.serial != c.serialB || !x.inGrid || !y.inGrid) {
        c.dropped = true;
    } else if (!c.fresh && !x.changed && !y.changed) {
        c.touchingNow = c.touching;  // neither moved nor changed: as it was
        return;
    } else if (!mayPair(x, y) || !x.fat.overlaps(y.fat)) {
        c.dropped = true;
    } else {
        c.fresh = false;
        c.touchingNow = shapesOverlap(x.shape, y.shape);
        if (c.touchingNow) {
            // Ids and owners are copied only while the pair touches, so an Exit can still name
            // both sides after one of them was removed.
            c.a = volumeIdOf(c.slotA);
            c.b = volumeIdOf(c.slotB);
            c.ownerA = volumes_[c.slotA].desc.owner;
            c.ownerB = volumes_[c.slotB].desc.owner;
        }
        return;
    }
    c.touchingNow = false;
}

void PhysicsWorld::findTriggerPairs() {
    // Volumes that left their boxes in the grid (or were added, shown, or may now pair with
    // volumes they could not pair with before) look for new candidates; the rest keep theirs.
    // After each step every two volumes in the grid that may pair and whose boxes overlap are a
    // candidate. So a volume that only moved its box need not look up again those that overlapped
    // its old box and asked nothing themselves: they are its candidates already.
    for (uint32_t slot : changed_) {
        const VolumeHot& t = hot_[slot];
        if (t.look == kLookNone || !t.inGrid) continue;  // not in the grid: its candidates are dropped below
        const bool all = t.look == kLookAll;
        grid_.query(t.fat, kAllLayers, [&](uint32_t other) {
            if (other == slot) return;
            const VolumeHot& o = hot_[other];
            if (!mayPair(t, o)) return;
            // Such a pair overlapped at the last step and is a candidate already. If the other
            // volume is looking too, this shortcut is not taken, and addCandidate ignores the
            // duplicate.
            if (!all && o.look == kLookNone && o.fat.overlaps(t.prevFat)) return;
            addCandidate(slot, other);
        });
    }

    // Every candidate with a changed volume is tested again; only those that began to touch now are
    // sorted, by creation of their volumes.
    begun_.clear();
    for (uint32_t i = 0; i < candidates_.size(); ++i) {
        Candidate& c = candidates_[i];
        if (!c.live) continue;
        retest(c);
        if (c.touchingNow && !c.touching) begun_.push_back(i);
        // A dropped pair that was touching is kept for now: pairs_ still refers to it and its Exit
        // is yet to be sent.
        if (c.dropped && !c.touching) freeCandidate(i);
    }
    std::sort(begun_.begin(), begun_.end(), [&](uint32_t l, uint32_t r) {
        const Candidate &x = candidates_[l], &y = candidates_[r];
        return x.serialA != y.serialA ? x.serialA < y.serialA : x.serialB < y.serialB;
    });

    // pairs_ is kept in the order the pairs began to touch: survivors keep their places and new pairs
    // go at the end, so the events come out in that order.
    events_.clear();
    size_t kept = 0;
    for (uint32_t i : pairs_) {
        Candidate& c = candidates_[i];
        if (c.touchingNow) {
            events_.push_back({TriggerPhase::Stay, c.a, c.b, c.ownerA, c.ownerB});
            // Closes gaps in place: if pairs_ holds 4, 7, 9 and 7 has ended, it becomes 4, 9.
            pairs_[kept++] = i;
            continue;
        }
        events_.push_back({TriggerPhase::Exit, c.a, c.b, c.ownerA, c.ownerB});
        c.touching = false;
        if (c.dropped) freeCandidate(i);
    }
    pairs_.resize(kept);
    // New pairs join pairs_ after the loop above, so a pair gets Enter in one step and its first
    // Stay or Exit in the next at the earliest.
    for (uint32_t i : begun_) {
        Candidate& c = candidates_[i];
        c.touching = true;
        events_.push_back({TriggerPhase::Enter, c.a, c.b, c.ownerA, c.ownerB});
        pairs_.push_back(i);
    }
    // The flags may be cleared only now, since both the search and retest depend on them.
    for (uint32_t slot : changed_) {
        hot_[slot].changed = false;
        hot_[slot].look = kLookNone;
    }
    changed_.clear();
}

// --- Queries ---

size_t PhysicsWorld::overlapSphere(Vec3 center, float radius, uint32_t layerMask, std::vector<VolumeId>& out,
                                   TriggerQuery triggers) const {
    out.clear();
    // Written as a negation so that a NaN radius is turned down as well. A radius of 0 is accepted
    // and asks about a single point.
    if (!(radius >= 0) || !std::isfinite(radius) || !finite(center)) return 0;
    scratchFound_.clear();
    bool skipTriggers = triggers == TriggerQuery::Ignore;
    // The grid narrows the search by box and layer; the exact shape then decides, as stored boxes
    // are larger than the shapes.
    grid_.query(Aabb::around(center, {radius, radius, radius}), layerMask, [&](uint32_t slot) {
        const VolumeHot& h = hot_[slot];
        if (!(skipTriggers && h.isTrigger) && touchesSphere(h.shape, center, radius)) {
            scratchFound_.push_back({h.serial, slot});
        }
    });
    // The serial is the first element of each pair, so this puts the volumes in order of creation
    // whatever order the grid visits them in.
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
    // With a unit direction the distances are in world units: a direction of (0, 0, 5) does not
    // stretch them or the reach of maxDistance.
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
        // Volume handles hold slot + 1, hence the subtraction.
        return hot_[a.volume.index - 1].serial < hot_[b.volume.index - 1].serial;
    });
    return out.size();
}

// Works from the cached shape and not the grid, so a disabled volume gives an answer too. Empty
// for a stale handle.
std::optional<Vec3> PhysicsWorld::closestPoint(VolumeId id, Vec3 point) const {
    uint32_t slot = slotOf(id);
    if (slot == kNone) return std::nullopt;
    return closestPointOn(hot_[slot].shape, point);
}

}  // namespace hv
