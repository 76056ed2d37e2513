/*
 * Gives the soldier types small operations on their agent, animator, health bar and sword, each
 * guarded so that a missing part turns the call into a no-op. takeEngineParts fills the references
 * these operations use and reserves the query buffer, so it belongs before them. collectWithin
 * refills the shared found_ buffer, which firstLiveWithin then searches, so the result of one
 * query lasts only until the next. The battle state is read through controller and screen, which
 * remember what they looked up.
 */
#include "units/Soldier.h"

#include <cmath>

#include "battle/Attack.h"
#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkView.h"
#include "units/Facing.h"

namespace game {

namespace {
constexpr float kSwordOnAfter = 0.1f;
// Room for the volumes one query finds in a dense clash (two per unit), made once per soldier so
// that the queries of a long battle allocate nothing; a soldier made again keeps it.
constexpr size_t kVolumesFound = 256;
}  // namespace

void Soldier::takeEngineParts() {
    if (found_.capacity() < kVolumesFound) found_.reserve(kVolumesFound);
    // A part that is not found leaves its reference untouched, so one assigned earlier survives.
    // The animator may sit on the object itself or on a child.
    if (auto* a = getComponent<hv::NavMeshAgent>()) pathFinder = a;
    if (auto* a = getComponent<hv::Animator>())
        enemyAnimator = a;
    else if (auto* c = getComponentInChildren<hv::Animator>(true))
        enemyAnimator = c;
    if (auto* a = getComponent<hv::AudioSource>()) enemyAudioPlayer = a;
}

void Soldier::collectWithin(float radius, uint32_t mask) {
    // Clearing keeps the reserved capacity. Without a physics world the list stays empty, so no
    // volumes of an earlier query are mistaken for new ones.
    found_.clear();
    if (auto* physics = hv::Physics::of(world()))
        physics->overlapSphere(gameObject().position(), radius, mask, found_);
}

// Returns the first match, not the nearest. If the query finds this soldier, a corpse and then two
// live units, the first of those two is returned. A volume whose own object carries no
// LivingEntity is passed over.
LivingEntity* Soldier::firstLiveWithin(float radius, uint32_t mask) {
    collectWithin(radius, mask);
    for (hv::Collider* c : found_) {
        auto* entity = c->gameObject().getComponent<LivingEntity>();
        if (entity && entity != this && !entity->dead()) return entity;
    }
    return nullptr;
}

// Also makes the bar visible, which setBarValue does not do; the maximum is set before the value
// so that the value is read against the new range.
void Soldier::showBar(float maximum, float value) {
    if (!healthSlider) return;
    healthSlider->gameObject().setActive(true);
    healthSlider->setMaxValue(maximum);
    healthSlider->setValue(value);
}

void Soldier::setBarValue(float value) {
    if (healthSlider) healthSlider->setValue(value);
}

void Soldier::playHitEffect(hv::Vec3 hitPoint, hv::Vec3 hitNormal) {
    if (!hitEffect) return;
    hitEffect->setPosition(hitPoint);
    // A zero normal gives no direction to look along, so the effect keeps its previous rotation.
    if (hitNormal.sqrLength() > 0) hitEffect->setRotation(hv::Quat::lookRotation(hitNormal));
    hitEffect->setActive(false);  // restarts an effect still showing the previous hit
    hitEffect->setActive(true);
}

void Soldier::lookAlong(hv::Vec3 direction) {
    faceAlong(gameObject(), direction);
}

// Stopping, resuming and sending the agent are limited to an enabled one. After becomeCorpse has
// disabled it, these calls no longer have any effect.
void Soldier::stopAgent() {
    if (pathFinder && pathFinder->enabled()) pathFinder->setIsStopped(true);
}

void Soldier::resumeAgent() {
    if (pathFinder && pathFinder->enabled()) pathFinder->setIsStopped(false);
}

void Soldier::goTo(hv::Vec3 where) {
    if (!pathFinder || !pathFinder->enabled()) return;
    // The stop is lifted first; otherwise an agent halted by stopAgent would receive the
    // destination but stay where it is.
    pathFinder->setIsStopped(false);
    pathFinder->setDestination(where);
}

// Unlike the movement calls, the stopping distance and the speed can be set while the agent is
// disabled.
void Soldier::setStoppingDistance(float d) {
    if (pathFinder) pathFinder->setStoppingDistance(d);
}

float Soldier::agentSpeed() const {
    return pathFinder ? pathFinder->speed() : 0;
}

void Soldier::setAgentSpeed(float s) {
    if (pathFinder) pathFinder->setSpeed(s);
}

void Soldier::trigger(const char* name) {
    if (enemyAnimator) enemyAnimator->setTrigger(name);
}

// offAfter is counted from this call, not from the moment the sword appears: 0.6 leaves the sword
// on for about 0.5 seconds. It has to be greater than 0.1, or the switch-off would run first and
// the sword would stay on.
void Soldier::swingSword(float offAfter) {
    invoke("EnableSword", kSwordOnAfter);
    invoke("DisableSword", offAfter);
}

void Soldier::EnableSword() {
    if (swordObj) swordObj->setActive(true);
}

void Soldier::DisableSword() {
    if (swordObj) swordObj->setActive(false);
}

void Soldier::DeleteObj() {
    // The network identity is looked up on the object to be removed, so when a parent is set, the
    // parent's view decides how the removal goes.
    hv::GameObject* target = parentObj ? parentObj.get() : &gameObject();
    auto* view = target->getComponent<hv::NetworkView>();
    hv::Network* net = hv::Network::of(world());
    // An id of 0, or a device that is not in a room, leads to the plain local removal below. On a
    // device that does not own the soldier nothing happens here; it waits for the owner's removal.
    if (view && view->viewId != 0 && net && net->inRoom()) {
        // A networked soldier goes on every device when its owner removes it.
        if (view->isMine()) net->destroy(*target);
        return;
    }
    world().destroy(target);
}

void Soldier::RestoreHealth(float newHealth) {
    LivingEntity::RestoreHealth(newHealth);
    // Reads the health back from the base class, so the bar shows what was actually stored and not
    // the argument.
    setBarValue(health());
}

void Soldier::becomeCorpse() {
    if (healthSlider) healthSlider->gameObject().setActive(false);
    gameObject().forEachComponent<hv::Collider>([](hv::Collider& c) { c.setEnabled(false); });
    if (pathFinder) {
        // The agent is stopped while it is still enabled, because the stop is only given to an
        // enabled agent.
        if (pathFinder->enabled()) pathFinder->setIsStopped(true);
        pathFinder->setEnabled(false);
    }
}

// Keeps the manager after the first successful lookup. When none was found, or the remembered one
// is gone, the next call searches again. screen works the same way.
GameManager* Soldier::controller() {
    if (GameManager* gm = controller_.get()) return gm;
    controller_ = GameManager::instance(world());
    return controller_.get();
}

UIManager* Soldier::screen() {
    if (UIManager* ui = screen_.get()) return ui;
    screen_ = UIManager::instance(world());
    return screen_.get();
}

// A missing manager, screen or panel counts as not pausing. A panel counts only while it is active
// in the hierarchy, so one under a hidden parent does not hold the soldiers.
bool Soldier::battlePaused() {
    GameManager* gm = controller();
    UIManager* ui = screen();
    const bool over = gm && gm->isGameOver();
    const bool message = ui && ui->messageTextUI && ui->messageTextUI->activeInHierarchy();
    const bool mission = ui && ui->missionUI && ui->missionUI->activeInHierarchy();
    return over || message || mission;
}

bool Soldier::singlePlay() {
    GameManager* gm = controller();
    // The manager's flag takes precedence; the stored preference is used only while there is no
    // manager.
    return gm ? gm->isSinglePlay : pref::IsSinglePlay.read(world().prefs());
}

int32_t Soldier::stageNumber() {
    return pref::PlayingStageNo.read(world().prefs());
}

// EnableSword and DisableSword are registered under the same names that swingSword passes to
// invoke, so renaming one means changing both places.
void Soldier::reflect(hv::ClassBuilder<Soldier>& c) {
    c.field("parentObj", &Soldier::parentObj)
        .field("whatIsTarget", &Soldier::whatIsTarget)
        .field("targetTrackingDistance", &Soldier::targetTrackingDistance)
        .field("targetEntity", &Soldier::targetEntity)
        .field("pathFinder", &Soldier::pathFinder)
        .field("hitEffect", &Soldier::hitEffect)
        .field("deathSound", &Soldier::deathSound)
        .field("hitSound", &Soldier::hitSound)
        .field("enemyAnimator", &Soldier::enemyAnimator)
        .field("enemyAudioPlayer", &Soldier::enemyAudioPlayer)
        .field("damage", &Soldier::damage)
        .field("timerBetAttack", &Soldier::timerBetAttack)
        .field("modifiedTimeBetAttack", &Soldier::modifiedTimeBetAttack)
        .field("lastAttackTime", &Soldier::lastAttackTime)
        .field("originalHealth", &Soldier::originalHealth)
        .field("healthSlider", &Soldier::healthSlider)
        .field("swordObj", &Soldier::swordObj)
        .field("oldTargetEntity", &Soldier::oldTargetEntity)
        .field("attackFire", &Soldier::attackFire)
        .property("hasTarget", &Soldier::hasTarget)
        .method("EnableSword", &Soldier::EnableSword)
        .method("DisableSword", &Soldier::DisableSword)
        .method("DeleteObj", &Soldier::DeleteObj)
        .keep(&Soldier::found_);
}

}  // namespace game
