// The soldier the spawner and the building purchases create during a battle, in single-player and
// online battles alike; also the headquarters, castles, barricades and mercenaries. Only the deciding
// device runs its behaviour; the other device's copy is set up by "Setup" and "SetupLayer" and then
// follows the owner's state streams. Its hits and death report experience, kills and victory.
#pragma once

#include "platform/services/NetworkView.h"
#include "units/Soldier.h"

namespace game {

class EnemyMulti : public Soldier, public hv::StreamObserver {
public:
    float oldPathFinderStopDistance = 1;
    float oldtargetTrackingDistance = 10;
    hv::Ref<LivingEntity> oldEnemyTrackingAgent;
    hv::Ref<LivingEntity> oldMyTrackingAgent;

    // Also the receiver of the remote call of the same name, from the master client only.
    void Setup(float newHealth, float newDamage, float newSpeed);
    void SetupLayer(std::string layerName);
    void FollowPlayer();
    void FollowEnemy();
    hv::Routine TrackingDistanceChange(float delayedTime);
    hv::Routine UpdatePathOur();
    hv::Routine UpdatePathEnemy();
    hv::Routine NurseHealing();
    void Normal_EnemyAttackCtrl();
    void Boss_EnemyAttackCtrl();
    // One volley of an archer or a headquarters; `enemyPos` is not used.
    void ArrowMan_AttackCtrl(hv::Vec3 enemyPos);
    void Nurse_AttackCtrl();

    void OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) override;
    void Die() override;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onTriggerStay(hv::Collider& other) override;
    void onStreamWrite(hv::StreamWriter& out) override;
    void onStreamRead(hv::StreamReader& in) override;

    // The largest values a set-up call from another device may bring.
    static constexpr float kMaxSetupHealth = 1.0e6f;
    static constexpr float kMaxSetupDamage = 1.0e5f;
    static constexpr float kMaxSetupSpeed = 100;

    static void reflect(hv::ClassBuilder<EnemyMulti>& c);

private:
    bool decides();
    bool ownedHere();
    bool nameHas(std::string_view part) const;
    void scaleAtStart();
    void shootArrow(std::string_view templateName, hv::Vec3 at, hv::Quat rotation, bool takeLayer);
    hv::Vec3 volleyPosition();
    void reportToController(std::string_view method, hv::RpcTarget target, hv::Value arg);
    void remoteSetup(float newHealth, float newDamage, float newSpeed);
    void remoteSetupLayer(std::string layerName);
    bool acceptSetupFrom(std::string_view method);
    void wreck();
    bool arrowMissingTold_ = false;
};

}  // namespace game
