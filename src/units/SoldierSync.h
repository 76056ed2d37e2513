// Mirrors a soldier's movement and animation from the device that owns it to the other device's
// copy: the owner streams its position, heading, target flag and how often each animation trigger has
// fired; the copy glides towards each new position over one send interval instead of jumping at the
// send rate, and fires the triggers it has not fired yet.
#pragma once

#include <array>
#include <cstdint>

#include "platform/anim/Animator.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/services/NetworkView.h"

namespace game {

class SoldierSync : public hv::Behaviour, public hv::StreamObserver {
public:
    // A copy farther than this from the owner's position jumps there instead of gliding.
    float snapDistance = 8;

    // The animation triggers that are mirrored, in stream order.
    static constexpr std::array<const char*, 5> kTriggers = {"Attack", "Skill", "Active", "Passive", "Die"};
    // At most this many firings of one trigger are replayed from one packet.
    static constexpr int32_t kMaxTriggersPerPacket = 4;
    static constexpr float kMaxCoordinate = 1.0e5f;

    void awake() override;
    void start() override;
    void update() override;
    void onStreamWrite(hv::StreamWriter& out) override;
    void onStreamRead(hv::StreamReader& in) override;

    static void reflect(hv::ClassBuilder<SoldierSync>& c);

private:
    bool ownedHere() const;
    hv::Ref<hv::Animator> animator_;
    hv::Ref<hv::NavMeshAgent> agent_;
    bool received_ = false;
    hv::Vec3 from_;
    hv::Vec3 to_;
    float fromYaw_ = 0;
    float toYaw_ = 0;
    double startedAt_ = 0;
    float glide_ = 0.1f;
    std::array<int32_t, kTriggers.size()> seen_{};
};

}  // namespace game
