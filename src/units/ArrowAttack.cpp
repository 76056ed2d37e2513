/*
 * Drives an archer through a path coroutine and a trigger callback that share targetEntity. start
 * picks the ally or the enemy coroutine, which chooses the target and steers towards it;
 * onTriggerStay shoots only at that target, and the arrow follows after a delay that lets the
 * animation play. Both coroutines end once dead() is true, and Die switches off the bar, colliders
 * and pathfinding before the delayed removal.
 */
#include "units/ArrowAttack.h"

#include "battle/Attack.h"
#include "battle/GameManager.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "rules/GameNames.h"
#include "units/Facing.h"
#include "units/SideSpawn.h"

namespace game {

namespace {
// Walking speed and attack interval are each scaled by a random factor between 0.9 and 1.1, so
// archers made from one template do not all move and shoot in step.
constexpr float kSpeedSpread = 0.1f;
}  // namespace

// A dead target counts as none, even while targetEntity still refers to it, which sends the path
// coroutines looking for another.
bool ArrowAttack::hasTarget() const {
    return targetEntity && !targetEntity->dead();
}

void ArrowAttack::awake() {
    // Components found here replace what the fields were set to; where one is missing, the field
    // keeps its value. An animator on the object itself is preferred to one on a child.
    if (auto* a = getComponent<hv::NavMeshAgent>()) pathFinder = a;
    if (auto* a = getComponent<hv::Animator>())
        enemyAnimator = a;
    else if (auto* c = getComponentInChildren<hv::Animator>(true))
        enemyAnimator = c;
    if (auto* a = getComponent<hv::AudioSource>()) enemyAudioPlayer = a;
    if (pathFinder)
        pathFinder->setSpeed(pathFinder->speed() *
                             world().random().range(1 - kSpeedSpread, 1 + kSpeedSpread));
}

void ArrowAttack::onEnable() {
    // The base class goes first so that the bar below shows the health it leaves.
    LivingEntity::onEnable();
    if (healthSlider) {
        healthSlider->gameObject().setActive(true);
        healthSlider->setMaxValue(startingHealth);
        healthSlider->setValue(health());
    }
    if (auto* a = getComponent<Attack>()) attackFire = a;
}

void ArrowAttack::start() {
    // Only a mask exactly equal to EnemyMask makes an ally; any other value, a mix of layers
    // included, runs the enemy coroutine.
    if (whatIsTarget == static_cast<int32_t>(layer::EnemyMask))
        startCoroutine(UpdatePathOur());
    else
        startCoroutine(UpdatePathEnemy());
    // Drawn once per archer: an interval of 1.5 seconds becomes a fixed one between 1.35 and 1.65.
    modifiedTimeBetAttack = world().random().range(1 - kSpeedSpread, 1 + kSpeedSpread) * timerBetAttack;
    IsTrackingToPlayerDTNoOne = false;
    originalHealth = health();
}

void ArrowAttack::update() {
    // Refreshed each frame, since a target can die between two rounds of the path coroutine.
    if (enemyAnimator) enemyAnimator->setBool("HasTarget", hasTarget());
}

void ArrowAttack::Setup(float newHealth, float newDamage, float newSpeed) {
    // Both values are set because onEnable takes the bar's maximum from startingHealth and its
    // level from health().
    startingHealth = newHealth;
    setHealth(newHealth);
    damage = newDamage;
    // Sets the speed outright, so a random factor that awake applied earlier no longer counts.
    if (pathFinder) pathFinder->setSpeed(newSpeed);
}

// Takes the first match in the order the physics query returns them, which need not be the
// nearest. An entity is found only if it sits on the same object as the collider.
LivingEntity* ArrowAttack::findTarget(float radius) {
    hv::Physics* physics = hv::Physics::of(world());
    if (!physics) return nullptr;
    for (hv::Collider* c :
         physics->overlapSphere(gameObject().position(), radius, static_cast<uint32_t>(whatIsTarget))) {
        auto* entity = c->gameObject().getComponent<LivingEntity>();
        if (entity && entity != this && !entity->dead()) return entity;
    }
    return nullptr;
}

hv::Routine ArrowAttack::UpdatePathOur() {
    while (!dead()) {
        hv::Ref<GameManager> gm = GameManager::instance(world());
        // While the order stands, the archer walks to the commander for 1 second, then still makes
        // one normal search below, so a full round takes 1.25 seconds.
        if (gm && gm->isOrderToBack_from_Master) {
            FollowPlayer();
            co_await hv::wait::seconds(kRetreatWait);
        }
        if (pathFinder) pathFinder->setIsStopped(true);
        // An ally searches afresh each round and may change targets every 0.25 seconds, whereas
        // the enemy coroutine keeps its target until it dies.
        targetEntity = findTarget(targetTrackingDistance);
        if (hasTarget()) {
            if (pathFinder) {
                pathFinder->setIsStopped(false);
                pathFinder->setDestination(targetEntity->gameObject().position());
            }
        } else {
            FollowPlayer();
        }
        co_await hv::wait::seconds(kPathPeriod);
    }
}

// An enemy holds on to a living target even beyond the tracking distance. The round that finds a
// target only stores it; walking starts in the next round, 0.25 seconds later.
hv::Routine ArrowAttack::UpdatePathEnemy() {
    while (!dead()) {
        if (hasTarget()) {
            if (pathFinder) {
                pathFinder->setIsStopped(false);
                pathFinder->setDestination(targetEntity->gameObject().position());
            }
        } else {
            if (pathFinder) pathFinder->setIsStopped(true);
            targetEntity = findTarget(targetTrackingDistance);
        }
        co_await hv::wait::seconds(kPathPeriod);
    }
}

// The commander also becomes targetEntity, replacing any foe held before. Without a player object
// the target is cleared.
void ArrowAttack::FollowPlayer() {
    if (pathFinder) pathFinder->setIsStopped(false);
    hv::GameObject* player = world().findWithTag(tag::Player);
    targetEntity = player ? player->getComponent<LivingEntity>() : nullptr;
    if (player && pathFinder) {
        pathFinder->setDestination(player->position());
        pathFinder->setStoppingDistance(kFollowStoppingDistance);
    }
}

void ArrowAttack::onTriggerStay(hv::Collider& other) {
    if (dead()) return;
    const auto now = static_cast<float>(world().time().time);
    // Runs for every contact while it lasts, so the cheap time check comes before the component
    // lookup. After a shot at 10.0 with an interval of 1.4, the next can come from 11.4 on.
    if (now < lastAttackTime + modifiedTimeBetAttack) return;
    auto* entity = other.gameObject().getComponent<LivingEntity>();
    // Others standing in the volume draw no shot, and lastAttackTime stays untouched for them, so
    // they do not delay a shot at the real target.
    if (!entity || entity->dead() || targetEntity.get() != entity) return;
    lastAttackTime = now;
    ArrowMan_AttackCtrl();
}

void ArrowAttack::ArrowMan_AttackCtrl() {
    // A draw of 1 or 2 gives the skill shot, 3 and above the plain arrow. Either way the arrow is
    // made only after its delay, 0.3 or 0.5 seconds by default.
    const int32_t r = world().random().range(1, 5);
    if (r >= 3) {
        if (enemyAnimator) enemyAnimator->setTrigger("Attack");
        invoke("AttackArrow", delayedTimedDtAnimationAttack);
    } else {
        if (enemyAnimator) enemyAnimator->setTrigger("Skill");
        invoke("SkillArrow", delayedTimedDtAnimationSkill);
    }
}

void ArrowAttack::shoot(const hv::Ref<hv::GameObject>& shot) {
    if (!shot) return;
    // Without a firePos the arrow leaves from the archer's own position and heading. No target is
    // passed on, so the rotation alone aims it.
    hv::GameObject& from = firePos ? *firePos : gameObject();
    hv::GameObject* copy = world().instantiate(*shot, from.position(), from.rotation());
    // The arrow flies for the archer's side whatever side its template was made for.
    if (copy && side::isSideLayer(gameObject().layer())) side::setTreeLayer(*copy, gameObject().layer());
}

void ArrowAttack::AttackArrow() {
    shoot(arrow);
}

void ArrowAttack::SkillArrow() {
    shoot(arrowMulti);
}

void ArrowAttack::setBar() {
    if (healthSlider) healthSlider->setValue(health());
}

void ArrowAttack::OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) {
    if (!dead()) {
        if (hitEffect) {
            hitEffect->setPosition(hitPoint);
            // A zero normal gives no direction to look along, so the effect keeps its last
            // rotation.
            if (hitNormal.sqrLength() > 0) hitEffect->setRotation(hv::Quat::lookRotation(hitNormal));
            // Switching off and on restarts the effect even if it is still showing from an earlier
            // hit.
            hitEffect->setActive(false);
            hitEffect->setActive(true);
        }
        if (enemyAudioPlayer && !hitSound.empty()) enemyAudioPlayer->playOneShot(hitSound);
        faceAlong(gameObject(), hitNormal);
    }
    // Called after the hit effects, because this blow may kill, and the check above would then
    // skip them.
    LivingEntity::OnDamage(damage, hitPoint, hitNormal);
    setBar();
    // An enemy archer hit while going for the commander turns to something alive within half its
    // tracking distance, 5 by default. The search can return the commander again, and then nothing
    // changes.
    if (whatIsTarget == static_cast<int32_t>(layer::PlayerMask) && targetEntity &&
        targetEntity->gameObject().compareTag(tag::Player)) {
        if (LivingEntity* nearer = findTarget(targetTrackingDistance * 0.5f)) targetEntity = nearer;
    }
}

void ArrowAttack::RestoreHealth(float newHealth) {
    LivingEntity::RestoreHealth(newHealth);
    setBar();
}

void ArrowAttack::Die() {
    LivingEntity::Die();
    if (healthSlider) healthSlider->gameObject().setActive(false);
    // With its colliders off, the body no longer turns up in searches or stops arrows while it
    // waits to be removed.
    std::vector<hv::Collider*> volumes;
    gameObject().getComponents(volumes);
    for (hv::Collider* c : volumes)
        c->setEnabled(false);
    if (pathFinder) {
        pathFinder->setIsStopped(true);
        pathFinder->setEnabled(false);
    }
    if (enemyAudioPlayer && !deathSound.empty()) enemyAudioPlayer->playOneShot(deathSound);
    invoke("DeleteObj", kRemoveAfterDeath);
}

void ArrowAttack::DeleteObj() {
    // When parentObj is set it is destroyed in place of this object, so that the enclosing object
    // does not stay behind.
    world().destroy(parentObj ? parentObj.get() : &gameObject());
}

// AttackArrow, SkillArrow and DeleteObj are also the names passed to invoke above, so a rename has
// to change both places.
void ArrowAttack::reflect(hv::ClassBuilder<ArrowAttack>& c) {
    c.field("parentObj", &ArrowAttack::parentObj)
        .field("whatIsTarget", &ArrowAttack::whatIsTarget)
        .field("IsTrackingToPlayerDTNoOne", &ArrowAttack::IsTrackingToPlayerDTNoOne)
        .field("targetTrackingDistance", &ArrowAttack::targetTrackingDistance)
        .field("targetEntity", &ArrowAttack::targetEntity)
        .field("pathFinder", &ArrowAttack::pathFinder)
        .field("hitEffect", &ArrowAttack::hitEffect)
        .field("deathSound", &ArrowAttack::deathSound)
        .field("hitSound", &ArrowAttack::hitSound)
        .field("enemyAnimator", &ArrowAttack::enemyAnimator)
        .field("enemyAudioPlayer", &ArrowAttack::enemyAudioPlayer)
        .field("damage", &ArrowAttack::damage)
        .field("timerBetAttack", &ArrowAttack::timerBetAttack)
        .field("modifiedTimeBetAttack", &ArrowAttack::modifiedTimeBetAttack)
        .field("lastAttackTime", &ArrowAttack::lastAttackTime)
        .field("healthSlider", &ArrowAttack::healthSlider)
        .field("oldTargetEntity", &ArrowAttack::oldTargetEntity)
        .field("attackFire", &ArrowAttack::attackFire)
        .field("arrow", &ArrowAttack::arrow)
        .field("arrowMulti", &ArrowAttack::arrowMulti)
        .field("firePos", &ArrowAttack::firePos)
        .field("delayedTimedDtAnimationAttack", &ArrowAttack::delayedTimedDtAnimationAttack)
        .field("delayedTimedDtAnimationSkill", &ArrowAttack::delayedTimedDtAnimationSkill)
        .field("originalHealth", &ArrowAttack::originalHealth)
        .property("hasTarget", &ArrowAttack::hasTarget)
        .method("Setup", &ArrowAttack::Setup)
        .method("UpdatePathOur", &ArrowAttack::UpdatePathOur)
        .method("UpdatePathEnemy", &ArrowAttack::UpdatePathEnemy)
        .method("FollowPlayer", &ArrowAttack::FollowPlayer)
        .method("ArrowMan_AttackCtrl", &ArrowAttack::ArrowMan_AttackCtrl)
        .method("AttackArrow", &ArrowAttack::AttackArrow)
        .method("SkillArrow", &ArrowAttack::SkillArrow)
        .method("DeleteObj", &ArrowAttack::DeleteObj);
}

}  // namespace game
