/*
 * Turns joystick input into the hero's velocity, heading and walking animation, and button pushes
 * into attack triggers. Side and ownership are settled in awake; start then finds the components
 * and sets speed, layer and marks. After that, update samples the stick into h and v, and
 * fixedUpdate applies them in the physics step, both only while isJoystickControlled holds. The
 * active and passive attacks share one lock flag, which a delayed DontPushBtn releases.
 */
#include "battle/PlayerControllerTotal.h"

#include <algorithm>
#include <cmath>

#include "battle/AttackContext.h"
#include "data/PrefKeys.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/input/Joystick.h"
#include "platform/physics/RigidbodyComponent.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"
#include "platform/ui/Image.h"
#include "rules/GameNames.h"

namespace game {

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr float kPassiveLock = 2.0f;
constexpr float kLevelSpeedGrowth = 1.005f;

// Index 0 is the attack, 1 the active and 2 the passive trigger. A short list or an empty entry
// gives the fallback, which must outlive the returned reference.
const std::string& triggerName(const std::vector<std::string>& names, size_t i, const std::string& fallback) {
    return i < names.size() && !names[i].empty() ? names[i] : fallback;
}
const std::string kAttack = "Attack";
const std::string kActive = "Active";
const std::string kPassive = "Passive";
const std::string kSpeedv = "speedv";
}  // namespace

hv::GameObject* PlayerControllerTotal::LocalPlayerInstance(const hv::World& world) {
    auto slot = world.instance<PlayerControllerTotal>();
    return slot ? &slot->gameObject() : nullptr;
}

hv::Ref<hv::GameObject> PlayerControllerTotal::localPlayerInstanceRef() const {
    return hv::Ref<hv::GameObject>(LocalPlayerInstance(world()));
}

void PlayerControllerTotal::awake() {
    isSinglePlay = pref::IsSinglePlay.read(world().prefs());
    // The practice opponent is spawned marked: an enemy hero that steers itself, nobody's commander.
    if (!isMyTeamPlayer && commander::isComputerControlled(gameObject())) isEnemyTeamPlayer = true;
    if (!isSinglePlay && commander::isOwnCommander(gameObject())) {
        hv::Network* net = hv::Network::of(world());
        if (net && net->inRoom()) {
            world().setInstance(this);
            world().dontDestroyOnLoad(*gameObject().root());
        }
    }
}

void PlayerControllerTotal::start() {
    if (hv::GameObject* stick = world().findWithTag(tag::Joystick))
        variableJoystick = stick->getComponent<hv::Joystick>();
    if (!animator) animator = getComponent<hv::Animator>();
    if (!rb) rb = getComponent<hv::Rigidbody>();
    initRotation = gameObject().rotation();

    const int32_t level = commander::battleLevel(world());
    // The speed gets two level factors, this one and the one in Level_Speed_Setup. From 5 at level
    // 10 it becomes 5 x 1.101 = 5.505 here and about 5.76 after 1.005^9.
    movespeed *= 1.1f + 0.0001f * static_cast<float>(level);
    setupLayer();
    setupSideMarks();
    movespeed = Level_Speed_Setup(movespeed);
}

float PlayerControllerTotal::Level_Speed_Setup(float start_speed) {
    const int32_t level = commander::battleLevel(world());
    float speed = start_speed;
    // The loop multiplies once per level and the division below takes one step back, so level 1
    // returns start_speed and level 3 returns it times 1.005 squared, about 1.01.
    for (int32_t i = 1; i <= level; ++i)
        speed *= kLevelSpeedGrowth;
    return speed / kLevelSpeedGrowth;
}

// Online, ownership decides the layer, so each device sees its own hero as Player and the other as
// Enemy. Offline, a hero that fails the test at the end keeps the layer it came with.
void PlayerControllerTotal::setupLayer() {
    hv::GameObject& hero = gameObject();
    if (commander::isOnlineBattle(world())) {
        // A computer-controlled hero online (the practice opponent) keeps the side it was given.
        if (isMyTeamPlayer || isEnemyTeamPlayer) return;
        hero.setLayer(commander::ownedHere(hero) ? layer::Player : layer::Enemy);
        return;
    }
    const std::string heroId = pref::Selected_PlayerCharacter_Name.read(world().prefs());
    // An empty id must be ruled out first: searching for an empty string succeeds at position 0,
    // which would put every hero on the player's layer.
    if (isMyTeamPlayer || (!heroId.empty() && hero.name().find(heroId) != std::string::npos))
        hero.setLayer(layer::Player);
}

// Both devices give the same hero the same mark. On the guest, its own hero compares true with
// false and gets the skull, while the master's compares false with false and gets the crown.
void PlayerControllerTotal::setupSideMarks() {
    bool crown = true;
    if (commander::isOnlineBattle(world())) {
        hv::Network* net = hv::Network::of(world());
        // The master's hero: owned here on the master, owned by the other device on the guest. The
        // practice opponent is the enemy's, whoever owns it.
        crown = isEnemyTeamPlayer ? false : commander::ownedHere(gameObject()) == net->isMasterClient();
    }
    if (flagObject_Crown) flagObject_Crown->setActive(crown);
    if (flagObject_Skull) flagObject_Skull->setActive(!crown);
    if (fillObject)
        if (auto* image = fillObject->getComponent<hv::Image>())
            image->setColor(crown ? kCrownFillColor : kSkullFillColor);
}

bool PlayerControllerTotal::isJoystickControlled() const {
    if (isMyTeamPlayer || isEnemyTeamPlayer) return false;
    hv::World& w = world();
    if (commander::isBattleOver(w) || commander::isWaitingPanelShowing(w)) return false;
    if (commander::isOnlineBattle(w) && !commander::ownedHere(gameObject())) return false;
    return true;
}

void PlayerControllerTotal::update() {
    if (!isJoystickControlled() || !variableJoystick) return;
    h = variableJoystick->vertical();
    v = variableJoystick->horizontal();
}

void PlayerControllerTotal::fixedUpdate() {
    if (!isJoystickControlled()) {
        // Controls taken away (the battle ended, the waiting panel opened): the hero stops where it
        // is instead of sliding on with its last velocity.
        if (wasDriving_ && rb) {
            // This runs once, on the step where control ends, and keeps the vertical velocity so
            // that a fall goes on. Later steps leave the velocity alone.
            rb->setVelocity({0, rb->velocity().y, 0});
            if (animator) animator->setFloat(kSpeedv, 0);
        }
        wasDriving_ = false;
        return;
    }
    wasDriving_ = true;
    const hv::Vec3 direction = hv::Vec3::forward() * h + hv::Vec3::right() * v;
    // The stick's tilt counts twice, in the direction and in the factor, so small tilts are slowed
    // further: at movespeed 5, h = 1 gives 5, but h = 0.5 gives 0.5 x 2.5 = 1.25.
    const hv::Vec3 velocity = direction * (std::max(std::fabs(h), std::fabs(v)) * movespeed);
    if (rb) rb->setVelocity(velocity);
    if (animator) animator->setFloat(kSpeedv, std::max(std::fabs(velocity.x), std::fabs(velocity.z)));
    // The angle is measured from forward towards right, so h = 0, v = 1 gives 90 degrees. A
    // centred stick is skipped to keep the last heading, because atan2(0, 0) would turn the hero
    // to 0.
    if (h != 0 || v != 0) gameObject().setRotation(hv::Quat::euler(0, std::atan2(v, h) * kRadToDeg, 0));
}

// The plain attack neither tests nor sets the lock, so it can be triggered during the other two.
void PlayerControllerTotal::PushAttack() {
    if (animator) animator->setTrigger(triggerName(animations, 0, kAttack));
}

void PlayerControllerTotal::PushPassive() {
    if (isAttackButtunPushed) return;
    if (animator) animator->setTrigger(triggerName(animations, 2, kPassive));
    isAttackButtunPushed = true;
    // The method is found by this string, so it must match the name registered in reflect.
    invoke("DontPushBtn", kPassiveLock);
}

void PlayerControllerTotal::PushActive() {
    if (isAttackButtunPushed) return;
    if (animator) animator->setTrigger(triggerName(animations, 1, kActive));
    isAttackButtunPushed = true;
    invoke("DontPushBtn", coolTimeOfPilSal);
}

void PlayerControllerTotal::DontPushBtn() {
    isAttackButtunPushed = false;
}

void PlayerControllerTotal::reflect(hv::ClassBuilder<PlayerControllerTotal>& c) {
    c.field("movespeed", &PlayerControllerTotal::movespeed)
        .field("isAttackButtunPushed", &PlayerControllerTotal::isAttackButtunPushed)
        .field("variableJoystick", &PlayerControllerTotal::variableJoystick)
        .field("rb", &PlayerControllerTotal::rb)
        .field("h", &PlayerControllerTotal::h)
        .field("v", &PlayerControllerTotal::v)
        .field("coolTimeOfPilSal", &PlayerControllerTotal::coolTimeOfPilSal)
        .field("animator", &PlayerControllerTotal::animator)
        .field("flagObject_Crown", &PlayerControllerTotal::flagObject_Crown)
        .field("flagObject_Skull", &PlayerControllerTotal::flagObject_Skull)
        .field("fillObject", &PlayerControllerTotal::fillObject)
        .field("animations", &PlayerControllerTotal::animations)
        .field("isSinglePlay", &PlayerControllerTotal::isSinglePlay)
        .field("isMyTeamPlayer", &PlayerControllerTotal::isMyTeamPlayer)
        .field("isEnemyTeamPlayer", &PlayerControllerTotal::isEnemyTeamPlayer)
        .property("LocalPlayerInstance", &PlayerControllerTotal::localPlayerInstanceRef)
        .method("PushAttack", &PlayerControllerTotal::PushAttack)
        .method("PushPassive", &PlayerControllerTotal::PushPassive)
        .method("PushActive", &PlayerControllerTotal::PushActive)
        .method("DontPushBtn", &PlayerControllerTotal::DontPushBtn)
        .method("Level_Speed_Setup", &PlayerControllerTotal::Level_Speed_Setup);
}

}  // namespace game
