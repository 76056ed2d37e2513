// What the placed soldiers and the spawned soldiers share: the fields they are built from, the
// target search inside a radius, the navigation agent's stop and go, the sword switched on and off by
// name, the health bar, the hit effect, and the parts of dying that both do the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/ui/Slider.h"
#include "units/LivingEntity.h"

namespace hv {
class Collider;
}

namespace game {

class Attack;
class GameManager;
class UIManager;

class Soldier : public LivingEntity {
public:
    // The layer this soldier attacks; for a nurse the layer it heals.
    int32_t whatIsTarget = 0;
    // Read first by every contact of the soldier's volumes, so kept beside the health.
    float modifiedTimeBetAttack = 1.5f;
    float lastAttackTime = 0;
    hv::Ref<hv::GameObject> parentObj;
    float targetTrackingDistance = 10;
    hv::Ref<LivingEntity> targetEntity;
    hv::Ref<hv::NavMeshAgent> pathFinder;
    hv::Ref<hv::GameObject> hitEffect;
    std::string deathSound;
    std::string hitSound;
    hv::Ref<hv::Animator> enemyAnimator;
    hv::Ref<hv::AudioSource> enemyAudioPlayer;
    float damage = 20;
    float timerBetAttack = 1.5f;
    float originalHealth = 0;
    hv::Ref<hv::Slider> healthSlider;
    hv::Ref<hv::GameObject> swordObj;
    hv::Ref<LivingEntity> oldTargetEntity;
    hv::Ref<Attack> attackFire;

    bool hasTarget() const { return targetEntity && !targetEntity->dead(); }

    void EnableSword();
    void DisableSword();
    // Removes `parentObj` (the soldier itself when none is set).
    void DeleteObj();
    void RestoreHealth(float newHealth) override;

    static void reflect(hv::ClassBuilder<Soldier>& c);

protected:
    // The first live thing other than this soldier among the volumes within `radius` on `mask`, in
    // the order the physics query returns them; null when there is none. Leaves the volumes found in
    // `found_`.
    LivingEntity* firstLiveWithin(float radius, uint32_t mask);
    // Volumes within `radius` on `mask` into `found_`.
    void collectWithin(float radius, uint32_t mask);
    std::vector<hv::Collider*> found_;

    void takeEngineParts();
    void showBar(float maximum, float value);
    void setBarValue(float value);
    void playHitEffect(hv::Vec3 hitPoint, hv::Vec3 hitNormal);
    void lookAlong(hv::Vec3 direction);
    void stopAgent();
    // Resumes the agent towards `where`.
    void goTo(hv::Vec3 where);
    void resumeAgent();
    void setStoppingDistance(float d);
    float agentSpeed() const;
    void setAgentSpeed(float s);
    void trigger(const char* name);
    // Sword on after 0.1 s, off after `offAfter`, both by name.
    void swingSword(float offAfter);
    // Hides the bar, disables every collision volume, stops and disables the agent.
    void becomeCorpse();
    // The battle controller and screen of this soldier's scene, looked up once.
    GameManager* controller();
    UIManager* screen();
    // The battle is over, or the message or mission panel is showing: the soldier stands still.
    bool battlePaused();
    bool singlePlay();
    // The time of the game, as attack intervals read it.
    float now() const { return static_cast<float>(world().time().time); }
    // The device's stored stage number (1 when none is stored).
    int32_t stageNumber();
    std::vector<hv::GameObject*> commanders_;

private:
    hv::Ref<GameManager> controller_;
    hv::Ref<UIManager> screen_;
};

}  // namespace game
