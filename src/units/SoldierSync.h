// Mirrors a unit's movement and animation from the device that owns it to the other device's copy:
// the owner streams its position, heading, the animation's flags and numbers it names, and how often
// each named animation trigger has fired; the copy glides towards each new position over one send
// interval instead of jumping at the send rate, and fires the triggers it has not fired yet. Soldiers
// carry it with the defaults; commanders name their own parameters (their run speed, their attacks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    // The animation's flags, numbers and triggers that are mirrored, each list in stream order. Both
    // devices read them from the same template; names past kMaxParameters in a list are not mirrored.
    std::vector<std::string> flags{"HasTarget"};
    std::vector<std::string> numbers;
    std::vector<std::string> triggers{"Attack", "Skill", "Active", "Passive", "Die"};

    static constexpr size_t kMaxParameters = 16;
    // At most this many firings of one trigger are replayed from one packet.
    static constexpr int32_t kMaxTriggersPerPacket = 4;
    static constexpr float kMaxCoordinate = 1.0e5f;
    // A mirrored number is taken only inside this range.
    static constexpr float kMaxNumber = 1.0e4f;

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
    std::vector<int32_t> seen_;
    std::vector<char> flagValues_;
    std::vector<float> numberValues_;
    std::vector<int32_t> counts_;
};

}  // namespace game
