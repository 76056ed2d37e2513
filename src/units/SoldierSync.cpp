/*
 * Mirrors a networked soldier's position, heading and animation parameters from its owner to the
 * copies on other devices. The owner writes them in onStreamWrite; onStreamRead checks a packet
 * and sets up a glide, which update then plays frame by frame. The stream carries values without
 * names, so both devices need the same flags, numbers and triggers in the same order. Triggers
 * travel as running counts, and the reader fires the difference from the counts kept in seen_,
 * which awake has to size before the first packet.
 */
#include "units/SoldierSync.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"

namespace game {

namespace {

// The shorter way from one heading to another, in degrees.
float yawLerp(float from, float to, float t) {
    // From 350 to 10 the remainder is -340, which becomes 20, so the soldier turns 20 degrees
    // forwards and not 340 back. Halfway this returns 360, the same heading as 0; the result need
    // not lie within 0 to 360.
    float delta = std::fmod(to - from, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    return from + delta * t;
}

// Rejects infinities, NaN and coordinates beyond the limit in either direction, so that a bad
// position never reaches the object.
bool sane(hv::Vec3 v) {
    const auto ok = [](float x) { return std::isfinite(x) && std::fabs(x) <= SoldierSync::kMaxCoordinate; };
    return ok(v.x) && ok(v.y) && ok(v.z);
}

}  // namespace

bool SoldierSync::ownedHere() const {
    auto* view = getComponent<hv::NetworkView>();
    return !view || view->isMine();
}

void SoldierSync::awake() {
    // The lists are cut before anything is sized from them, which bounds the length of a packet.
    for (auto* list : {&flags, &numbers, &triggers})
        if (list->size() > kMaxParameters) {
            world().log().warning("'" + gameObject().name() + "' mirrors only the first " +
                                  std::to_string(kMaxParameters) + " of its " + std::to_string(list->size()) +
                                  " animation parameters of a kind.");
            list->resize(kMaxParameters);
        }
    // onStreamRead indexes this with the positions in triggers, so both need the same length.
    seen_.assign(triggers.size(), 0);
    animator_ = getComponent<hv::Animator>();
    if (!animator_) animator_ = getComponentInChildren<hv::Animator>(true);
    agent_ = getComponent<hv::NavMeshAgent>();
}

void SoldierSync::start() {
    // The owner's agent moves the soldier; a copy's agent would walk it somewhere of its own.
    hv::Network* net = hv::Network::of(world());
    // Outside a room the agent stays enabled even on an object that is not owned.
    if (net && net->inRoom() && !ownedHere() && agent_) agent_->setEnabled(false);
    // The glide lasts one send interval: 10 packets a second give 0.1 seconds. The lower bound of
    // 1 keeps a rate of 0 from dividing by zero.
    if (hv::Network* n = hv::Network::of(world()))
        glide_ = 1.0f / static_cast<float>(std::max(1, n->client().sendRate()));
}

void SoldierSync::update() {
    // Before the first packet there is no target to glide to, and the owner's soldier must not be
    // pulled back to streamed values.
    if (!received_ || ownedHere()) return;
    // With a glide of 0.1 seconds, 0.05 seconds after a packet gives t = 0.5. When the next packet
    // is late, t stays at 1 and the soldier rests at the last target without running past it. A
    // glide of 0 places it there directly.
    const float t =
        glide_ > 0 ? std::clamp(static_cast<float>(world().time().time - startedAt_) / glide_, 0.0f, 1.0f)
                   : 1;
    gameObject().setPosition(hv::lerp(from_, to_, t));
    gameObject().setRotation(hv::Quat::euler(0, yawLerp(fromYaw_, toYaw_, t), 0));
}

// Without an animator, false and zeros are sent in place of the parameters, so the packet keeps
// its length and the reader its place.
void SoldierSync::onStreamWrite(hv::StreamWriter& out) {
    out.send(gameObject().position());
    out.send(gameObject().eulerAngles().y);
    for (const std::string& name : flags)
        out.send(animator_ && animator_->getBool(name));
    for (const std::string& name : numbers)
        out.send(animator_ ? animator_->getFloat(name) : 0.0f);
    for (const std::string& name : triggers)
        out.send(animator_ ? animator_->triggerCount(name) : 0);
}

void SoldierSync::onStreamRead(hv::StreamReader& in) {
    // The current target serves as the fallback for position and heading, so a missing value does
    // not move the soldier elsewhere.
    const hv::Vec3 position = in.nextVec3(to_);
    const float yaw = in.nextFloat(toYaw_);
    // Read into buffers kept between packets, so a steady stream allocates nothing.
    flagValues_.resize(flags.size());
    numberValues_.resize(numbers.size());
    counts_.resize(triggers.size());
    for (size_t i = 0; i < flags.size(); ++i)
        flagValues_[i] = in.nextBool(false);
    bool numbersSane = true;
    // Reading goes on after a bad number, because the trigger counts behind it have to be taken
    // from their own places.
    for (size_t i = 0; i < numbers.size(); ++i) {
        numberValues_[i] = in.nextFloat(0);
        numbersSane =
            numbersSane && std::isfinite(numberValues_[i]) && std::fabs(numberValues_[i]) <= kMaxNumber;
    }
    // Falling back to the count already seen means that a missing value fires no trigger.
    for (size_t i = 0; i < triggers.size(); ++i)
        counts_[i] = in.nextInt(seen_[i]);
    // Up to here only the read buffers have changed, so a rejected packet leaves the glide, the
    // animator and seen_ as they were.
    if (!sane(position) || !std::isfinite(yaw) || !numbersSane) return;  // the packet is dropped whole

    const hv::Vec3 here = gameObject().position();
    // The first packet, or a distance above snapDistance, places the soldier directly instead of
    // letting it slide across the field.
    const bool jump = !received_ || hv::distance(here, position) > snapDistance;
    // A glide starts from where the soldier stands now, not from the previous target, so a packet
    // arriving in the middle of a glide causes no visible skip.
    from_ = jump ? position : here;
    fromYaw_ = jump ? yaw : gameObject().eulerAngles().y;
    to_ = position;
    toYaw_ = yaw;
    startedAt_ = world().time().time;
    if (jump) {
        gameObject().setPosition(position);
        gameObject().setRotation(hv::Quat::euler(0, yaw, 0));
    }
    if (animator_) {
        for (size_t i = 0; i < flags.size(); ++i)
            animator_->setBool(flags[i], flagValues_[i]);
        for (size_t i = 0; i < numbers.size(); ++i)
            animator_->setFloat(numbers[i], numberValues_[i]);
        for (size_t i = 0; i < triggers.size(); ++i) {
            // The first packet only tells where the owner's counts stand. The difference is taken in
            // 64 bits: a count from the wire may be anything.
            const int64_t ahead = static_cast<int64_t>(counts_[i]) - seen_[i];
            // With 4 seen and 6 received, two triggers fire; a count below the one seen gives 0.
            // The upper limit keeps a huge count from looping for long.
            const int32_t fresh =
                received_ ? static_cast<int32_t>(std::clamp<int64_t>(ahead, 0, kMaxTriggersPerPacket)) : 0;
            for (int32_t k = 0; k < fresh; ++k)
                animator_->setTrigger(triggers[i]);
            // The full count is adopted even when fewer triggers fired, so the surplus is dropped
            // and not replayed later. Taking the larger value keeps an older, lower count from
            // making past triggers fire again.
            seen_[i] = std::max(seen_[i], counts_[i]);
        }
    }
    // Set last, because the jump test and the trigger difference above both need to know whether
    // this was the first packet.
    received_ = true;
}

void SoldierSync::reflect(hv::ClassBuilder<SoldierSync>& c) {
    c.field("snapDistance", &SoldierSync::snapDistance);
    c.field("flags", &SoldierSync::flags);
    c.field("numbers", &SoldierSync::numbers);
    c.field("triggers", &SoldierSync::triggers);
}

}  // namespace game
