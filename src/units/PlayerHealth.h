// The commander's health: its maximum raised by the commander's level, the lobby shields, hit
// feedback (sound, effect, blood screen, camera shake), the experience reports of a hit, death,
// item pick-up by trigger contact, and the state stream that tells the opponent about it.
#pragma once

#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/services/NetworkView.h"
#include "platform/ui/Slider.h"
#include "units/LivingEntity.h"

namespace game {

class PlayerControllerTotal;
class Attack;

class PlayerHealth : public LivingEntity, public hv::StreamObserver {
public:
    hv::Ref<hv::Slider> healthSlider;
    std::vector<std::string> deathClip;
    std::vector<std::string> hitClip;
    hv::Ref<hv::GameObject> hitEffect;
    std::string itemPickUpClip;
    hv::Ref<hv::AudioSource> playerAudioPlayer;
    hv::Ref<hv::Animator> playerAnimator;
    hv::Ref<PlayerControllerTotal> playerMovement;
    hv::Ref<Attack> playerShooter;
    bool isSynchronized = false;

    // Raises the maximum health by the commander's level; only `start_health` is used.
    void Level_Data_Setup(int32_t damage, float start_health, int32_t magCapicy, float speed);
    hv::Routine ShowBloodScreen();

    void ApplyUpdatedHealth(float newHealth, bool newDead) override;
    void OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) override;
    void RestoreHealth(float newHealth) override;
    void Die() override;

    void awake() override;
    void onEnable() override;
    void start() override;
    void onTriggerEnter(hv::Collider& other) override;

    void onStreamWrite(hv::StreamWriter& out) override;
    void onStreamRead(hv::StreamReader& in) override;

    static void reflect(hv::ClassBuilder<PlayerHealth>& c);

private:
    bool ownedHere();
    void setSlider(float maximum, float value);
};

}  // namespace game
