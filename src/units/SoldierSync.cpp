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
    float delta = std::fmod(to - from, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    return from + delta * t;
}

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
    animator_ = getComponent<hv::Animator>();
    if (!animator_) animator_ = getComponentInChildren<hv::Animator>(true);
    agent_ = getComponent<hv::NavMeshAgent>();
}

void SoldierSync::start() {
    // The owner's agent moves the soldier; a copy's agent would walk it somewhere of its own.
    hv::Network* net = hv::Network::of(world());
    if (net && net->inRoom() && !ownedHere() && agent_) agent_->setEnabled(false);
    if (hv::Network* n = hv::Network::of(world()))
        glide_ = 1.0f / static_cast<float>(std::max(1, n->client().sendRate()));
}

void SoldierSync::update() {
    if (!received_ || ownedHere()) return;
    const float t =
        glide_ > 0 ? std::clamp(static_cast<float>(world().time().time - startedAt_) / glide_, 0.0f, 1.0f)
                   : 1;
    gameObject().setPosition(hv::lerp(from_, to_, t));
    gameObject().setRotation(hv::Quat::euler(0, yawLerp(fromYaw_, toYaw_, t), 0));
}

void SoldierSync::onStreamWrite(hv::StreamWriter& out) {
    out.send(gameObject().position());
    out.send(gameObject().eulerAngles().y);
    out.send(animator_ && animator_->getBool("HasTarget"));
    for (const char* name : kTriggers)
        out.send(animator_ ? animator_->triggerCount(name) : 0);
}

void SoldierSync::onStreamRead(hv::StreamReader& in) {
    const hv::Vec3 position = in.nextVec3(to_);
    const float yaw = in.nextFloat(toYaw_);
    const bool hasTarget = in.nextBool(false);
    std::array<int32_t, kTriggers.size()> counts{};
    for (size_t i = 0; i < kTriggers.size(); ++i)
        counts[i] = in.nextInt(seen_[i]);
    if (!sane(position) || !std::isfinite(yaw)) return;  // the packet is dropped whole

    const hv::Vec3 here = gameObject().position();
    const bool jump = !received_ || hv::distance(here, position) > snapDistance;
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
        animator_->setBool("HasTarget", hasTarget);
        for (size_t i = 0; i < kTriggers.size(); ++i) {
            // The first packet only tells where the owner's counts stand.
            const int32_t fresh = received_ ? std::clamp(counts[i] - seen_[i], 0, kMaxTriggersPerPacket) : 0;
            for (int32_t k = 0; k < fresh; ++k)
                animator_->setTrigger(kTriggers[i]);
            seen_[i] = std::max(seen_[i], counts[i]);
        }
    }
    received_ = true;
}

void SoldierSync::reflect(hv::ClassBuilder<SoldierSync>& c) {
    c.field("snapDistance", &SoldierSync::snapDistance);
}

}  // namespace game
