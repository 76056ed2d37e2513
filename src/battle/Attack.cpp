/*
 * Turns an attack press into an effect object that appears after a delay. Fire limits the rate and
 * hands an accepted press to Shot, which reaches ShotProcessOnServer directly offline and through
 * a remote call to the master client online. That method picks one of three coroutines and runs it
 * here offline, or broadcasts the matching call online. The coroutine waits, then spawnEffect
 * makes the copy and arms it with this hero. The level set-up in start has to come before arming,
 * because the explosions are scaled by levelDamageFactor, which reads what start stored.
 */
#include "battle/Attack.h"

#include <algorithm>
#include <cmath>

#include "battle/AttackContext.h"
#include "battle/AttackEffect.h"
#include "battle/GameManager.h"
#include "battle/Reload.h"
#include "data/GameData.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Saturating.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkView.h"
#include "rules/GameNames.h"
#include "rules/HeroLevels.h"
#include "units/ArrowShootMulti.h"
#include "units/SideSpawn.h"

namespace game {

namespace {
// Bounds the level factor of the effects' explosions, whatever a template's damage is.
constexpr float kMaxLevelDamageFactor = 1000;
// The fire type travels to the master client as this text and is compared there with the same
// constants, so devices in a room must agree on the spelling.
constexpr std::string_view kNormal = "Normal";
constexpr std::string_view kPower = "Power";
constexpr std::string_view kPilSal = "PilSal";
// Has to equal the whole object name, while the next constant may appear anywhere in it, so a copy
// with extra text around the name still matches.
constexpr std::string_view kDongtakSceneName = "boss_dongtak_01";
constexpr std::string_view kDongtakCopyName = "DongTak_Enemy";
constexpr float kEffectHold = 0.2f;
// Seconds ShotEffect_C waits for this boss, in place of half the hero's active delay.
constexpr float kDongtakPilsalDelay = 2.0f;

}  // namespace

void Attack::awake() {
    gunAudioPlayer = getComponent<hv::AudioSource>();
}

// A hero switched off while Empty or Reload can fire again once it is switched back on, with the
// magazine filled to whatever magCapacity is at that moment.
void Attack::onEnable() {
    state_ = State::Ready;
    lastFireTime = 0;
    magAmmo = magCapacity;
}

// Sets what depends on the kind of hero, then applies the commander's level. The two delays are
// overwritten here, so values loaded for them do not last past this point.
void Attack::start() {
    hv::GameObject& hero = gameObject();
    const bool archer = hero.compareTag(tag::ArrowMan);
    normal_CourtineDelayTime_Attack = archer ? 0.2f : 0.1f;
    normal_CourtineDelayTime_Active = archer ? 0.45f : 0.8f;
    isDongtak = hero.name() == kDongtakSceneName || hero.name().find(kDongtakCopyName) != std::string::npos;
    if (isDongtak) world().log().info("이캐릭터 동탁이네 ");
    if (swordObj) swordObj->setActive(false);
    // Without a battle controller the capacity and damage stay as the template gave them, and
    // levelDamageFactor keeps returning 1.
    if (GameManager::instance(world())) {
        // The capacity comes from the hero's template: a huge one saturates instead of wrapping.
        magCapacity = hv::sat::truncate(Level_Pilsal_Setup(static_cast<float>(magCapacity)));
        // Kept before the next line overwrites damage; levelDamageFactor divides by it.
        damageBeforeLevel_ = damage;
        damage = Level_Damage_Setup(damage);
    }
}

// A template damage of 25 raised to 40 gives 1.6. The negated comparison also turns away a NaN
// starting value, and a zero or unset one, so there is no division by zero. A damage that is not
// finite gives 1, and a huge ratio stops at 1000.
float Attack::levelDamageFactor() const {
    if (!(damageBeforeLevel_ > 0) || !std::isfinite(damage)) return 1;
    return std::clamp(damage / damageBeforeLevel_, 0.0f, kMaxLevelDamageFactor);
}

// Adds one for every five full levels, since the cast drops the fraction: level 12 gives 2.4, so
// 2, and a capacity of 2 becomes 4. Below level 5 nothing is added.
float Attack::Level_Pilsal_Setup(float start_pilsal) {
    const int32_t level = commander::battleLevel(world());
    return static_cast<float>(static_cast<int32_t>(level * 0.2) + start_pilsal);
}

// Item bonuses go on top of the levelled damage and only for a hero tagged Player. They do not add
// up, because the first item found wins: a levelled 50 becomes 55 with ishavingChungGang, even if
// ishavingYoungGul is also set, and 60 with the latter alone.
float Attack::Level_Damage_Setup(float start_damage) {
    const int32_t level = commander::battleLevel(world());
    float result = levels::levelDamage(start_damage, level);
    if (gameObject().compareTag(tag::Player)) {
        if (const GameData* data = commander::localGameData(world())) {
            if (data->ishavingChungGang)
                result *= 1.1f;
            else if (data->ishavingYoungGul)
                result += 10;
        }
    }
    return result;
}

void Attack::Fire(std::string fireType) {
    const float now = static_cast<float>(world().time().time);
    // A press in the Empty or Reload state never fires, however long ago the last shot was. The
    // interval tested is the one the previous press set, not the one belonging to this fire type.
    if (state_ == State::Ready && now >= lastFireTime + timeBetFire) {
        lastFireTime = now;
        Shot(fireType);
    }
    // The sword and the interval follow every press, whether or not it fired.
    if (fireType == kNormal) {
        // With the default intervals, a normal shot at 10.0 sets 0.3. A power press at 10.1 is
        // refused, yet sets 2, so a normal press at 10.2 is refused too, but it puts 0.3 back and
        // a press at 10.4 fires.
        setArcherShot(false);
        timeBetFire = timeBetFire_normal;
        switchSwordFor(timeBetFire_normal * 0.5f);
    } else if (fireType == kPower) {
        setArcherShot(true);
        timeBetFire = timeBetFire_power;
        switchSwordFor(timeBetFire_power);
    } else if (fireType == kPilSal) {
        timeBetFire = timeBetFire_pilsal;
        switchSwordFor(timeBetFire_pilsal);
    }
}

// The tag is tested on the weapon object, not on the hero, so other weapons and heroes without one
// are left alone.
void Attack::setArcherShot(bool special) {
    if (!swordObj || !swordObj->compareTag(tag::ArrowMan)) return;
    if (auto* launcher = swordObj->getComponent<ArrowShootMulti>()) launcher->isSpecial = special;
}

// The sword is switched off by a delayed call that names its method as text. That text has to stay
// equal to the name registered in reflect.
void Attack::switchSwordFor(float seconds) {
    EnableSword();
    invoke("DisableSword", seconds);
}

void Attack::EnableSword() {
    if (swordObj) swordObj->setActive(true);
}

void Attack::DisableSword() {
    if (swordObj) swordObj->setActive(false);
}

bool Attack::onlineBattle() const {
    return commander::isOnlineBattle(world());
}

// Offline the attack is resolved in this same call. Online only the request leaves this device,
// and the effect starts when the master's broadcast arrives. A hero without a network view sends
// nothing online.
void Attack::Shot(std::string fireType) {
    if (!onlineBattle()) {
        ShotProcessOnServer(fireType);
    } else if (auto* view = getComponent<hv::NetworkView>()) {
        view->rpc(rpc::ShotProcessOnServer, hv::RpcTarget::MasterClient, {hv::Value(fireType)});
    }
    if (magAmmo <= 0) state_ = State::Empty;
}

void Attack::ShotProcessOnServer(std::string fireType) {
    hv::Network* net = hv::Network::of(world());
    // A sender of 0 is a direct call, as Shot makes offline, so the ownership check applies to
    // remote calls only.
    if (net && net->currentSender() != 0) {
        // Only the device that owns the attacking hero may ask the master for its attack.
        auto* view = getComponent<hv::NetworkView>();
        // Objects placed in the scene belong to the master.
        const int32_t owner = !view              ? 0
                              : view->ownerActor ? view->ownerActor
                                                 : net->client().masterActorNumber();
        // The call must come from the hero's owner and must have reached the master. With
        // ownerActor 0 and a master numbered 1, only a request from actor 1 passes. A hero without
        // a view is refused before its owner is compared.
        if (!view || net->currentSender() != owner || !net->isMasterClient()) {
            world().log().warning("ShotProcessOnServer refused: not from the hero's owner");
            return;
        }
    }
    // The two are set as a pair: the name to broadcast online and the coroutine to run offline. A
    // new attack needs both, and its remote method registered in reflect.
    std::string_view call;
    hv::Routine (Attack::*effect)() = nullptr;
    if (fireType == kNormal) {
        call = rpc::ShotEffect_A_ProcessOnClients;
        effect = &Attack::ShotEffect_A;
    } else if (fireType == kPower) {
        call = rpc::ShotEffect_B_ProcessOnClients;
        effect = &Attack::ShotEffect_B;
    } else if (fireType == kPilSal) {
        call = rpc::ShotEffect_C_ProcessOnClients;
        effect = &Attack::ShotEffect_C;
    } else {
        // An unknown type leaves here, before the null member pointer could be called.
        return;
    }
    // The mode is asked again here because this method is entered both from Shot and from a remote
    // call.
    if (!onlineBattle()) {
        startCoroutine((this->*effect)());
    } else if (auto* view = getComponent<hv::NetworkView>()) {
        // Every device then runs its own coroutine and makes its own copy of the effect.
        view->rpc(call, hv::RpcTarget::All);
    }
}

namespace {
// A broadcast of an effect is accepted from the master only.
bool refusedAsNotFromMaster(hv::World& world, std::string_view call) {
    hv::Network* net = hv::Network::of(world);
    // Lets through a world without a network, a direct call and a call from the master. Anything
    // else is reported and refused.
    if (!net || net->currentSender() == 0 || net->currentCallFromMaster()) return false;
    net->refuseNotFromMaster(call);
    return true;
}
}  // namespace

// The check comes before the coroutine starts, so a refused broadcast spawns no effect. The B and
// C handlers follow the same pattern.
void Attack::ShotEffect_A_ProcessOnClients() {
    if (!refusedAsNotFromMaster(world(), rpc::ShotEffect_A_ProcessOnClients)) startCoroutine(ShotEffect_A());
}

void Attack::ShotEffect_B_ProcessOnClients() {
    if (!refusedAsNotFromMaster(world(), rpc::ShotEffect_B_ProcessOnClients)) startCoroutine(ShotEffect_B());
}

void Attack::ShotEffect_C_ProcessOnClients() {
    if (!refusedAsNotFromMaster(world(), rpc::ShotEffect_C_ProcessOnClients)) startCoroutine(ShotEffect_C());
}

// Online the copy is spawned by templateName and the pointer is not used; offline the pointer is
// copied and the name is not used. A caller therefore has to pass both for the same template.
void Attack::spawnEffect(hv::GameObject* effectTemplate, std::string_view templateName, hv::Vec3 pos,
                         hv::Quat rot) {
    const int32_t heroLayer = gameObject().layer();
    // Only a side layer is handed on to the copy. A hero on some other layer leaves the copy on
    // the template's own layers.
    const int32_t layer = side::isSideLayer(heroLayer) ? heroLayer : side::kKeepLayer;
    hv::GameObject* copy = nullptr;
    // Of the copies the devices of a room make of one attack, the attacker's own device's hurts.
    const bool hurts = !onlineBattle() || commander::ownedHere(gameObject());
    if (onlineBattle()) {
        auto* view = getComponent<hv::NetworkView>();
        // These values follow the side in the spawn data, and AttackEffect::awake reads them back
        // by kHurtsSlot and kHeroViewSlot, so the order here must match those slots. A hero
        // without a view sends 0.
        copy = side::spawn(world(), templateName, pos, rot, layer,
                           {hv::Value(hurts), hv::Value(view ? view->viewId : 0)});
    } else if (effectTemplate) {
        copy = world().instantiate(*effectTemplate, pos, rot);
        if (copy && layer != side::kKeepLayer) side::setTreeLayer(*copy, layer);
    }
    // Reached with null offline when the hero has no template for this attack, or when no copy
    // could be made.
    if (!copy) return;
    // The device that makes the copy sets the values directly, without relying on the spawn data.
    if (auto* effect = copy->getComponent<AttackEffect>()) {
        effect->hurts = hurts;
        effect->arm(gameObject());
    }
}

namespace {
// The view points into the object's own name, so it must not be kept after the object is gone or
// renamed. An unset template gives an empty name.
std::string_view nameOf(const hv::Ref<hv::GameObject>& t) {
    return t ? std::string_view(t->name()) : std::string_view();
}
}  // namespace

// The firing point is read after the wait, so the effect appears where the hero is by then, not
// where the button was pressed. The hero itself stands in when there is no fireTransform.
hv::Routine Attack::ShotEffect_A() {
    co_await hv::wait::seconds(normal_CourtineDelayTime_Attack);
    hv::GameObject* at = fireTransform ? fireTransform.get() : &gameObject();
    spawnEffect(muzzleFlashEffect_normal.get(), nameOf(muzzleFlashEffect_normal), at->position(),
                at->rotation());
    co_await hv::wait::seconds(kEffectHold);
}

hv::Routine Attack::ShotEffect_B() {
    co_await hv::wait::seconds(normal_CourtineDelayTime_Active);
    const GameData* data = commander::localGameData(world());
    if (data && data->ishavingWizardBangTong) {
        world().log().info("아이템 덕에 방통 필살기 사용");
        // The item's template is looked up by name and placed at the hero's own position;
        // fireTransform serves only the hero's own effect.
        spawnEffect(world().findTemplate(kBangTongPowerTemplate), kBangTongPowerTemplate,
                    gameObject().position(), gameObject().rotation());
    } else {
        hv::GameObject* at = fireTransform ? fireTransform.get() : &gameObject();
        spawnEffect(muzzleFlashEffect_power.get(), nameOf(muzzleFlashEffect_power), at->position(),
                    at->rotation());
    }
}

hv::Routine Attack::ShotEffect_C() {
    // An ordinary hero waits half the active delay: 0.8 gives 0.4 seconds, and an archer's 0.45
    // gives 0.225.
    co_await hv::wait::seconds(isDongtak ? kDongtakPilsalDelay : normal_CourtineDelayTime_Active * 0.5f);
    const GameData* data = commander::localGameData(world());
    if (data && data->ishavingWizardJegal) {
        world().log().info("아이템 덕에 제갈량 필살기 사용");
        spawnEffect(world().findTemplate(kJegalPilsalTemplate), kJegalPilsalTemplate, gameObject().position(),
                    gameObject().rotation());
    } else if (onlineBattle()) {
        // Online the hero's own effect starts at the hero's position, whereas offline it starts at
        // the firing point.
        spawnEffect(muzzleFlashEffect_pilsal.get(), nameOf(muzzleFlashEffect_pilsal), gameObject().position(),
                    gameObject().rotation());
    } else {
        hv::GameObject* at = fireTransform ? fireTransform.get() : &gameObject();
        spawnEffect(muzzleFlashEffect_pilsal.get(), nameOf(muzzleFlashEffect_pilsal), at->position(),
                    at->rotation());
    }
}

// True means that the reload routine was started, not that it has finished. With a capacity of 2
// and ammunition remaining, a magazine of 1 can reload and a magazine of 2 cannot.
bool Attack::Reload() {
    if (state_ == State::Reload || ammoRemain <= 0 || magAmmo >= magCapacity) return false;
    startCoroutine(ReloadRoutine(*this));
    return true;
}

// Remote methods are registered under the same rpc constants that Shot and ShotProcessOnServer
// send, so the two sides cannot drift apart. The state is exposed as an integer through its
// accessors.
void Attack::reflect(hv::ClassBuilder<Attack>& c) {
    c.property("state", &Attack::stateValue, &Attack::setStateValue)
        .field("fireTransform", &Attack::fireTransform)
        .field("muzzleFlashEffect_normal", &Attack::muzzleFlashEffect_normal)
        .field("muzzleFlashEffect_power", &Attack::muzzleFlashEffect_power)
        .field("muzzleFlashEffect_pilsal", &Attack::muzzleFlashEffect_pilsal)
        .field("gunAudioPlayer", &Attack::gunAudioPlayer)
        .field("audioClip_normal", &Attack::audioClip_normal)
        .field("audioClip_power", &Attack::audioClip_power)
        .field("audioClip_pilsal", &Attack::audioClip_pilsal)
        .field("damage", &Attack::damage)
        .field("fireDistance", &Attack::fireDistance)
        .field("ammoRemain", &Attack::ammoRemain)
        .field("magCapacity", &Attack::magCapacity)
        .field("magAmmo", &Attack::magAmmo)
        .field("timeBetFire_normal", &Attack::timeBetFire_normal)
        .field("timeBetFire_power", &Attack::timeBetFire_power)
        .field("timeBetFire_pilsal", &Attack::timeBetFire_pilsal)
        .field("timeBetFire", &Attack::timeBetFire)
        .field("reloadTime", &Attack::reloadTime)
        .field("lastFireTime", &Attack::lastFireTime)
        .field("normal_CourtineDelayTime_Attack", &Attack::normal_CourtineDelayTime_Attack)
        .field("normal_CourtineDelayTime_Active", &Attack::normal_CourtineDelayTime_Active)
        .field("isDongtak", &Attack::isDongtak)
        .field("swordObj", &Attack::swordObj)
        .method("Fire", &Attack::Fire)
        .method("Shot", &Attack::Shot)
        .remote(std::string(rpc::ShotProcessOnServer), &Attack::ShotProcessOnServer)
        .method("ShotEffect_A", &Attack::ShotEffect_A)
        .method("ShotEffect_B", &Attack::ShotEffect_B)
        .method("ShotEffect_C", &Attack::ShotEffect_C)
        .remote(std::string(rpc::ShotEffect_A_ProcessOnClients), &Attack::ShotEffect_A_ProcessOnClients)
        .remote(std::string(rpc::ShotEffect_B_ProcessOnClients), &Attack::ShotEffect_B_ProcessOnClients)
        .remote(std::string(rpc::ShotEffect_C_ProcessOnClients), &Attack::ShotEffect_C_ProcessOnClients)
        .method("EnableSword", &Attack::EnableSword)
        .method("DisableSword", &Attack::DisableSword)
        .method("Level_Damage_Setup", &Attack::Level_Damage_Setup)
        .method("Level_Pilsal_Setup", &Attack::Level_Pilsal_Setup)
        .method("Reload", &Attack::Reload);
}

}  // namespace game
