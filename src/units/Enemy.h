// A soldier placed by hand in a single-player stage: sword soldiers of either side, archers, nurses,
// bosses, wizards, the princess to protect, and neutral soldiers waiting to be recruited. It finds
// targets, walks to them, attacks in timed cycles by kind, heals its side if it is a nurse, and dies.
#pragma once

#include <cstdint>

#include "units/Soldier.h"

namespace game {

class Enemy : public Soldier {
public:
    // The soldier acts; false for a neutral soldier until it is recruited.
    bool isActing = true;
    hv::Ref<hv::GameObject> readyLabel;

    void Setup(float newHealth, float newDamage, float newSpeed);
    // Scales the soldier by the stage and the commander's level; `magCapicy` and `speed` are unused.
    void Level_Data_Setup(float damage, float start_health, int32_t magCapicy, float speed);
    void StartAction();
    void FollowPlayer();
    hv::Routine UpdatePathOur();
    hv::Routine UpdatePathEnemy();
    hv::Routine NurseHealing();
    void Normal_EnemyAttackCtrl();
    void Boss_EnemyAttackCtrl();
    void ArrowMan_AttackCtrl();
    void Nurse_AttackCtrl();

    void OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) override;
    void Die() override;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onTriggerStay(hv::Collider& other) override;

    static void reflect(hv::ClassBuilder<Enemy>& c);

private:
    void recruit(hv::Collider& other);
    bool isPrincess() const;
    // When the commander last touched this neutral soldier (fixed-step time), and whether the
    // refusal was already shown for that contact. A contact ends when a fixed step passes without one.
    double lastRecruitContact_ = -1;
    bool refusalShown_ = false;
};

}  // namespace game
