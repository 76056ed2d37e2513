// A stage archer: a living thing that searches the opposing side around it, walks towards its
// target (an ally archer falls back on the commander when it finds none or the retreat is ordered)
// and, while the target stands in its trigger volume, shoots a plain arrow or its skill shot.
#pragma once

#include <string>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/ui/Slider.h"
#include "units/LivingEntity.h"

namespace game {

class Attack;

class ArrowAttack : public LivingEntity {
public:
    hv::Ref<hv::GameObject> parentObj;
    int32_t whatIsTarget = 0;
    bool IsTrackingToPlayerDTNoOne = false;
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
    float modifiedTimeBetAttack = 1.5f;
    float lastAttackTime = 0;
    hv::Ref<hv::Slider> healthSlider;
    hv::Ref<LivingEntity> oldTargetEntity;
    hv::Ref<Attack> attackFire;
    hv::Ref<hv::GameObject> arrow;
    hv::Ref<hv::GameObject> arrowMulti;
    hv::Ref<hv::GameObject> firePos;
    float delayedTimedDtAnimationAttack = 0.3f;
    float delayedTimedDtAnimationSkill = 0.5f;
    float originalHealth = 0;

    bool hasTarget() const;

    void Setup(float newHealth, float newDamage, float newSpeed);
    hv::Routine UpdatePathOur();
    hv::Routine UpdatePathEnemy();
    void FollowPlayer();
    void ArrowMan_AttackCtrl();
    void AttackArrow();
    void SkillArrow();
    void DeleteObj();

    void OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) override;
    void RestoreHealth(float newHealth) override;
    void Die() override;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onTriggerStay(hv::Collider& other) override;

    static constexpr float kPathPeriod = 0.25f;
    static constexpr float kRetreatWait = 1;
    static constexpr float kFollowStoppingDistance = 3;
    static constexpr float kRemoveAfterDeath = 1;

    static void reflect(hv::ClassBuilder<ArrowAttack>& c);

private:
    // The first live thing on the target layer within `radius`, other than this archer.
    LivingEntity* findTarget(float radius);
    void shoot(const hv::Ref<hv::GameObject>& shot);
    void setBar();
};

}  // namespace game
