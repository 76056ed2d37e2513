// An arrow: pushed once along its forward direction when it comes to life, it hurts the first living
// thing of the opposing side that it touches and vanishes, or flies on for half a second when it
// strikes an archer; unspent, it removes itself after its time. Its side is its layer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"

namespace game {

class ArrowCtrl : public hv::Behaviour {
public:
    float damage = 20;
    float speed = 10;
    // The layers it hurts; set from its own layer when it comes to life.
    int32_t whatIsTraget = 0;
    float destroyTime = 1.5f;

    // Where the spawn's data holds the damage the shooter gave the arrow.
    static constexpr size_t kDamageSlot = 1;
    static constexpr float kFlyOnAfterArcher = 0.5f;
    // The most damage another device can give the copy of its arrow.
    static constexpr float kMaxGivenDamage = 1000;
    // The world's named timing of arrows' work: shooting, flight contacts and removal.
    static constexpr std::string_view kTiming = "arrows";

    void DestroyArrow();

    void awake() override;
    void start() override;
    void onTriggerEnter(hv::Collider& other) override;

    static void reflect(hv::ClassBuilder<ArrowCtrl>& c);

protected:
    void onAttached() override;

private:
    // Takes the layers to hurt from its own layer; a contact can come before the first step.
    void arm();
    bool armed_ = false;
    // Set once the arrow has vanished on a hit, so later contacts of the same frame do nothing.
    bool spent_ = false;
    // The living things this arrow has hurt: a unit with several volumes is hurt once. An arrow hurts
    // one or a few, held in place; more than that (one flying on through a row of archers) go to the
    // overflow list, whose room is made with the arrow and kept when the arrow is made again.
    bool hasHurt(hv::ObjectId id) const;
    void noteHurt(hv::ObjectId id);
    static constexpr size_t kHurtInPlace = 4;
    static constexpr size_t kMoreHurtRoom = 16;
    std::array<hv::ObjectId, kHurtInPlace> hurt_{};
    size_t hurtCount_ = 0;
    std::vector<hv::ObjectId> moreHurt_;
};

}  // namespace game
