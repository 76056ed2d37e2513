// The attack component of every hero (commanders, the opponent's commander, computer-controlled
// heroes and bosses): the hero's damage and attack intervals, the three attacks fired by the
// buttons, and the effect object each attack shows. Online, an attack is routed through the master
// client, which tells every device to play its effect.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class AudioSource;
}

namespace game {

class Attack : public hv::Behaviour {
public:
    enum class State : int32_t { Reload = 0, Ready = 1, Empty = 2 };

    State state() const { return state_; }
    void setState(State s) { state_ = s; }

    hv::Ref<hv::GameObject> fireTransform;
    // Templates; online they are spawned by their names.
    hv::Ref<hv::GameObject> muzzleFlashEffect_normal;
    hv::Ref<hv::GameObject> muzzleFlashEffect_power;
    hv::Ref<hv::GameObject> muzzleFlashEffect_pilsal;
    hv::Ref<hv::AudioSource> gunAudioPlayer;
    std::string audioClip_normal;
    std::string audioClip_power;
    std::string audioClip_pilsal;
    float damage = 25;
    float fireDistance = 10;
    int32_t ammoRemain = 10;
    int32_t magCapacity = 2;
    int32_t magAmmo = 0;
    float timeBetFire_normal = 0.3f;
    float timeBetFire_power = 2;
    float timeBetFire_pilsal = 3;
    float timeBetFire = 0.3f;
    float reloadTime = 1;
    float lastFireTime = 0;
    float normal_CourtineDelayTime_Attack = 0.1f;
    float normal_CourtineDelayTime_Active = 0.8f;
    bool isDongtak = false;
    hv::Ref<hv::GameObject> swordObj;

    // "Normal", "Power" or "PilSal".
    void Fire(std::string fireType);
    void Shot(std::string fireType);
    void ShotProcessOnServer(std::string fireType);
    hv::Routine ShotEffect_A();
    hv::Routine ShotEffect_B();
    hv::Routine ShotEffect_C();
    void ShotEffect_A_ProcessOnClients();
    void ShotEffect_B_ProcessOnClients();
    void ShotEffect_C_ProcessOnClients();
    void EnableSword();
    void DisableSword();
    float Level_Damage_Setup(float start_damage);
    // How much the level set-up (with the lobby items) raised `damage` above the template's: the
    // attack effects' explosions, written for the template's damage, grow by it. 1 before the set-up.
    float levelDamageFactor() const;
    float Level_Pilsal_Setup(float start_pilsal);
    bool Reload();

    // Resource templates that lobby items put in place of the hero's own effects.
    static constexpr std::string_view kBangTongPowerTemplate = "Power Attack BangTong Multi";
    static constexpr std::string_view kJegalPilsalTemplate = "PilSal Attack JegalRyang Multi";

    void awake() override;
    void onEnable() override;
    void start() override;

    static void reflect(hv::ClassBuilder<Attack>& c);

private:
    enum class Spawn { Normal, Power, Pilsal };
    float damageBeforeLevel_ = 0;  // 0 until the level set-up ran
    // Copies an effect template (local copy in single-player, networked spawn by name online) and
    // gives it the hero's side layer.
    void spawnEffect(hv::GameObject* effectTemplate, std::string_view templateName, hv::Vec3 pos,
                     hv::Quat rot);
    bool onlineBattle() const;
    void switchSwordFor(float seconds);
    // The archer's weapon shoots one arrow for a normal shot, three for a special one.
    void setArcherShot(bool special);
    int32_t stateValue() const { return static_cast<int32_t>(state_); }
    void setStateValue(int32_t s) { state_ = static_cast<State>(s); }

    State state_ = State::Ready;
};

}  // namespace game
