/*
 * Runs a computer-led unit of either side, with the mask in whatIsTarget deciding which loops it
 * gets. start() scales its strength, then StartAction() launches a path loop that keeps choosing
 * targetEntity and walking to it. Trigger contacts turn that target into attacks, spaced by
 * modifiedTimeBetAttack, and the tag picks the kind of attack. In single play a unit that is not
 * acting waits on the default layer until the hero's touch recruits it. The loops test dead() and
 * end by themselves.
 */
#include "units/Enemy.h"

#include "battle/Attack.h"
#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Registry.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "rules/HeroLevels.h"
#include "rules/SoldierRules.h"
#include "units/SoldierText.h"

namespace game {

namespace {
constexpr float kPathPeriod = 0.25f;
constexpr float kFallBackPeriod = 1.0f;
constexpr float kCommanderDistance = 3;
constexpr float kRangedStop = 5;
constexpr float kMeleeStop = 1;
}  // namespace

bool Enemy::isPrincess() const {
    return gameObject().compareTag(tag::Princess);
}

void Enemy::awake() {
    takeEngineParts();
    // This random speed is the base that Level_Data_Setup() multiplies in single play, so units of
    // one kind still differ afterwards.
    setAgentSpeed(world().random().range(2.0f, 3.0f));
}

void Enemy::onEnable() {
    LivingEntity::onEnable();
    showBar(startingHealth, health());
    attackFire = getComponent<Attack>();
}

void Enemy::start() {
    // The scaling comes before StartAction(), which stores the resulting health as originalHealth.
    Level_Data_Setup(damage, health(), 0, 0);
    if (singlePlay() && isActing) StartAction();
}

void Enemy::Setup(float newHealth, float newDamage, float newSpeed) {
    startingHealth = newHealth;
    setHealth(newHealth);
    damage = newDamage;
    setAgentSpeed(newSpeed);
}

// Works in two stages: in single play the stage and the bought items scale damage and speed, then
// in every mode the game level sets the health. Speed is multiplied onto the agent's current
// value, so a second call in single play would compound it.
void Enemy::Level_Data_Setup(float newDamage, float start_health, int32_t, float) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (singlePlay()) {
        auto& random = world().random();
        const float r1 = random.range(1.0f, 1.1f);
        float r2 = random.range(1.0f, 1.1f);
        const int32_t stage = stageNumber();
        const bool scenario = stage <= 10;
        int32_t level = stage;
        if (!scenario) {
            level = pref::nowLevel.read(world().prefs());
            // Past stage 10 the speed factor grows with the saved level: at level 100 it is 1.0 to
            // 1.1 plus 0.1 plus 1.8, so about 2.9 to 3.0.
            r2 = r2 + static_cast<float>(level) * 0.001f + 1.8f;
        }
        // Items help only units already on the player's layer. Their factor stacks with the stage
        // factor: a speed of 2.5 becomes 3.0 here, and Setup() below multiplies that again.
        if (gameObject().layer() == layer::Player && gm) {
            const GameData& items = gm->gameData;
            if (items.ishavingPowerUp) {
                newDamage *= 1.2f;
                world().log().info(soldierlog::PowerUp);
            }
            if (items.ishavingShieldUp) world().log().info(soldierlog::ShieldUp);
            if (items.ishavingSpeedUp) {
                setAgentSpeed(agentSpeed() * 1.2f);
                world().log().info(soldierlog::SpeedUp);
            }
        }
        const float f = soldiers::stageFactor(r1, level);
        // Up to stage 10 one factor scales both damage and speed. Later the speed uses r2, and
        // enemies keep their damage unscaled while other units still get the stage factor. The
        // health passed here is provisional, as the lines after this block replace it.
        if (scenario)
            Setup(health(), f * newDamage, f * agentSpeed());
        else if (gameObject().layer() == layer::Enemy)
            Setup(health(), newDamage, r2 * agentSpeed());
        else
            Setup(health(), f * newDamage, r2 * agentSpeed());
    }
    // Without a game manager the unit counts as level 1.
    const int32_t level = gm ? gm->level_Count : 1;
    startingHealth = levels::levelHealth(start_health, level);
    setHealth(startingHealth);
    showBar(startingHealth, health());
}

void Enemy::StartAction() {
    const bool nurse = gameObject().compareTag(tag::Nurse);
    // For a fighter the mask names those it attacks, but for a nurse it names those she heals. A
    // nurse with the enemy mask therefore walks with the enemy's loop, and one with the player
    // mask with our loop, the reverse of the fighters.
    if (static_cast<uint32_t>(whatIsTarget) == layer::EnemyMask) {
        if (isPrincess()) {
            FollowPlayer();
        } else if (nurse) {
            startCoroutine(UpdatePathEnemy());
            startCoroutine(NurseHealing());
        } else {
            startCoroutine(UpdatePathOur());
        }
    } else if (static_cast<uint32_t>(whatIsTarget) == layer::PlayerMask) {
        startCoroutine(nurse ? UpdatePathOur() : UpdatePathEnemy());
        if (nurse) startCoroutine(NurseHealing());
    }
    // A base of 2 s gives 1.8 to 2.2 s, so units started together drift apart in their attacks.
    modifiedTimeBetAttack = world().random().range(0.9f * timerBetAttack, 1.1f * timerBetAttack);
    if (swordObj) swordObj->setActive(false);
    originalHealth = health();
}

// The commander is stored in targetEntity, the same field that holds a foe, until a later scan or
// contact replaces it. If no commander is found, the unit heads for whatever target it already
// had.
void Enemy::FollowPlayer() {
    resumeAgent();
    if (hv::GameObject* commander = world().findWithTag(tag::Player))
        if (auto* entity = commander->getComponent<LivingEntity>()) targetEntity = entity;
    if (targetEntity) goTo(targetEntity->gameObject().position());
    // The princess keeps the stopping distance she already has.
    if (!isPrincess()) setStoppingDistance(kCommanderDistance);
}

hv::Routine Enemy::UpdatePathOur() {
    const bool ranged = gameObject().compareTag(tag::ArrowMan) || gameObject().compareTag(tag::Nurse);
    while (!dead()) {
        hv::Ref<GameManager> gm = GameManager::instance(world());
        // The order to fall back outranks any foe: while it stands, the loop skips the scan and
        // only renews the walk to the commander once a second.
        if (gm && gm->isOrderToBack_from_Master) {
            FollowPlayer();
            co_await hv::wait::seconds(kFallBackPeriod);
            continue;
        }
        stopAgent();
        // This loop scans every round, even with a target in hand, so the target can change every
        // quarter second. UpdatePathEnemy() instead keeps its target until hasTarget() fails.
        if (LivingEntity* found =
                firstLiveWithin(targetTrackingDistance, static_cast<uint32_t>(whatIsTarget))) {
            targetEntity = found;
            // Archers and nurses halt 5 units away, the others close in to 1. This also replaces
            // the wider distance FollowPlayer() may have set.
            setStoppingDistance(ranged ? kRangedStop : kMeleeStop);
        }
        if (hasTarget())
            goTo(targetEntity->gameObject().position());
        else
            FollowPlayer();
        co_await hv::wait::seconds(kPathPeriod);
    }
}

hv::Routine Enemy::UpdatePathEnemy() {
    while (!dead()) {
        if (hasTarget()) {
            goTo(targetEntity->gameObject().position());
        } else {
            stopAgent();
            // A target found here is walked to only in the next round, a quarter second later.
            if (LivingEntity* found =
                    firstLiveWithin(targetTrackingDistance, static_cast<uint32_t>(whatIsTarget)))
                targetEntity = found;
        }
        co_await hv::wait::seconds(kPathPeriod);
    }
}

hv::Routine Enemy::NurseHealing() {
    while (!dead()) {
        co_await hv::wait::seconds(modifiedTimeBetAttack);
        // The unit may have died during the wait, and a dead nurse must not heal once more.
        if (dead()) break;
        Nurse_AttackCtrl();
    }
}

void Enemy::Nurse_AttackCtrl() {
    // The search covers half the tracking distance, so a nurse tracking to 20 heals within 10. It
    // leaves its result in the member found_, which the rest of this method reads.
    collectWithin(targetTrackingDistance / 2, static_cast<uint32_t>(whatIsTarget));
    // Exactly two volumes (one unit with a body and a reach, as a rule) is passed over this time.
    if (found_.size() == 2) return;
    trigger("Skill");
    if (attackFire) attackFire->Fire("Normal");
    for (size_t i = 0; i < found_.size(); ++i) {
        hv::Collider* c = found_[i];
        if (!c) continue;
        auto* entity = c->gameObject().getComponent<LivingEntity>();
        // For a nurse, damage is the amount healed, so whatever scales damage in
        // Level_Data_Setup() scales her healing too.
        if (entity && entity != this && !entity->dead()) entity->RestoreHealth(damage);
    }
}

void Enemy::update() {
    // While the battle is paused the agent is stopped again each frame, since the path loops may
    // have sent it off. The animator keeps its last HasTarget value meanwhile.
    if (battlePaused() && gameObject().activeInHierarchy() && pathFinder && pathFinder->enabled()) {
        stopAgent();
        return;
    }
    if (enemyAnimator) enemyAnimator->setBool("HasTarget", hasTarget());
}

// Called for every physics step in which the hero touches a waiting unit. Either the unit passes
// the level and gem check and changes side, or the refusal text is shown.
void Enemy::recruit(hv::Collider& other) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    hv::Ref<UIManager> ui = UIManager::instance(world());
    if (!gm) return;
    // The refusal opens the message panel, which pauses the battle each time it opens: it is asked
    // once per contact, and the contact has to end before it is asked again.
    const double t = world().time().fixedTime;
    // A touch that lasts reports every fixed step, so a gap above one and a half steps means it
    // was broken. With a step of 0.02 s the limit is 0.03: a gap of 0.02 continues the contact,
    // 0.04 starts a new one. A negative time means there was none before.
    const bool newContact =
        lastRecruitContact_ < 0 || t - lastRecruitContact_ > 1.5 * hv::Time::kFixedDeltaTime;
    lastRecruitContact_ = t;
    if (newContact) refusalShown_ = false;
    (void)other;

    bool passed = false;
    if (!refusalShown_) {
        passed = gm->Can_Pass_with_This_Level_and_Gem(gm->level_Count, gm->myoungsung, stageNumber());
        if (!passed) refusalShown_ = true;
    }
    if (passed) {
        // Layer, mask and isActing are set before StartAction(), because it picks the loops from
        // whatIsTarget. isActing also stops onTriggerStay() from trying to recruit this unit
        // again.
        gameObject().setLayer(layer::Player);
        whatIsTarget = static_cast<int32_t>(layer::EnemyMask);
        isActing = true;
        if (readyLabel) readyLabel->setActive(false);
        StartAction();
        if (ui) ui->SetInMyTeamUI();
        return;
    }
    if (ui && ui->infromationText)
        ui->infromationText->setText(std::string(soldiers::recruitRefusal(world().systemLanguage())));
}

// Serves two purposes: recruiting a waiting unit when the hero touches it, and attacking whatever
// living target is within reach once the wait since the last attack is over.
void Enemy::onTriggerStay(hv::Collider& other) {
    hv::GameObject& o = other.gameObject();
    if (!isActing && gameObject().layer() == layer::Default && singlePlay()) {
        const std::string hero = pref::Selected_PlayerCharacter_Name.read(world().prefs());
        // The hero is recognised by the chosen character's name appearing anywhere in the object's
        // name, so a prefix or suffix does no harm.
        if (o.name().find(hero) != std::string::npos) recruit(other);
    }
    // With a last attack at 10 s and a wait of 2 s, contacts before 12 s are ignored.
    if (dead() || now() < lastAttackTime + modifiedTimeBetAttack) return;
    // Layers are numbers and whatIsTarget is a bit mask, so layer 3 is tested as bit value 8.
    const bool onTargetLayer = ((1u << o.layer()) & static_cast<uint32_t>(whatIsTarget)) != 0;
    if (!onTargetLayer && (!targetEntity || &targetEntity->gameObject() != &o))
        return;  // an own-side neighbour
    auto* entity = o.getComponent<LivingEntity>();
    // A living foe in contact takes over as the target, even if the path loop had chosen another
    // one further off.
    if (entity && !entity->dead() && onTargetLayer) targetEntity = entity;
    if (!entity || entity != targetEntity.get() || entity->dead()) return;
    lastAttackTime = now();
    // The touched entity is not hurt directly here: the attack methods only play the animation,
    // fire the shot and swing the sword.
    if (gameObject().compareTag(tag::Magic) || gameObject().compareTag(tag::Boss))
        Boss_EnemyAttackCtrl();
    else if (gameObject().compareTag(tag::ArrowMan))
        ArrowMan_AttackCtrl();
    else
        Normal_EnemyAttackCtrl();
}

// Skill and Attack differ only in the animation; the sword swing is the same for both.
void Enemy::Normal_EnemyAttackCtrl() {
    const int32_t r = world().random().range(1, 5);
    trigger(r == 1 ? "Skill" : "Attack");
    swingSword(0.8f);
}

void Enemy::ArrowMan_AttackCtrl() {
    const int32_t r = world().random().range(1, 5);
    // The same draw picks animation and shot, so a Power shot always goes with the Active
    // animation.
    const bool power = r <= 2;
    trigger(power ? "Active" : "Attack");
    if (attackFire) attackFire->Fire(power ? "Power" : "Normal");
    swingSword(1.0f);
}

void Enemy::Boss_EnemyAttackCtrl() {
    const int32_t r = world().random().range(1, 5);
    // Magic units and bosses share the animations, but only magic units fire.
    const bool fires = gameObject().compareTag(tag::Magic);
    const char* anim = r <= 2 ? "Active" : r == 3 ? "Passive" : "Attack";
    const char* shot = r <= 2 ? "Power" : r == 3 ? "PilSal" : "Normal";
    trigger(anim);
    if (fires && attackFire) attackFire->Fire(shot);
    // The next wait comes from the timing of the shot just drawn and replaces the random one from
    // StartAction(). This holds for a boss too, if it has an Attack component, although it fires
    // nothing.
    if (attackFire)
        modifiedTimeBetAttack = r <= 2   ? attackFire->timeBetFire_power
                                : r == 3 ? attackFire->timeBetFire_pilsal
                                         : attackFire->timeBetFire_normal;
    swingSword(0.7f);
}

void Enemy::OnDamage(float hit, hv::Vec3 hitPoint, hv::Vec3 hitNormal) {
    // Tested before the base call, which can kill the unit: the fatal blow still shows its effect,
    // but hits on a corpse do not.
    if (!dead()) playHitEffect(hitPoint, hitNormal);
    lookAlong(hitNormal);
    LivingEntity::OnDamage(hit, hitPoint, hitNormal);
    // The bar and the princess's warning read health() after the base class has handled the hit,
    // so they show what is left.
    setBarValue(health());
    if (isPrincess()) {
        if (hv::Ref<UIManager> ui = UIManager::instance(world()); ui && ui->infromationText) {
            const std::string_view warning = soldiers::princessWarning(world().systemLanguage(), health());
            ui->infromationText->setText("<color=#ff0000>" + std::string(warning) + "</color>");
        }
    }
    // An enemy chasing the commander that gets hit turns to the first living thing of the player's
    // side within half its tracking distance. With nobody that close it keeps after the commander.
    if (static_cast<uint32_t>(whatIsTarget) == layer::PlayerMask && targetEntity &&
        targetEntity->gameObject().compareTag(tag::Player)) {
        if (LivingEntity* found = firstLiveWithin(targetTrackingDistance / 2, layer::PlayerMask))
            targetEntity = found;
    }
}

// The princess's death ends the battle. The body stays for one second after the death animation is
// triggered, and the path and healing loops are not stopped here, as they leave once they wake and
// find dead() true.
void Enemy::Die() {
    if (isPrincess())
        if (hv::Ref<GameManager> gm = GameManager::instance(world())) gm->EndGame();
    trigger("Die");
    LivingEntity::Die();
    becomeCorpse();
    if (enemyAudioPlayer && !deathSound.empty()) enemyAudioPlayer->playOneShot(deathSound);
    invoke("DeleteObj", 1.0f);
}

void Enemy::reflect(hv::ClassBuilder<Enemy>& c) {
    c.field("isActing", &Enemy::isActing)
        .field("readyLabel", &Enemy::readyLabel)
        .method("Setup", &Enemy::Setup)
        .method("Level_Data_Setup", &Enemy::Level_Data_Setup)
        .method("StartAction", &Enemy::StartAction)
        .method("FollowPlayer", &Enemy::FollowPlayer)
        .method("UpdatePathOur", &Enemy::UpdatePathOur)
        .method("UpdatePathEnemy", &Enemy::UpdatePathEnemy)
        .method("NurseHealing", &Enemy::NurseHealing)
        .method("Normal_EnemyAttackCtrl", &Enemy::Normal_EnemyAttackCtrl)
        .method("Boss_EnemyAttackCtrl", &Enemy::Boss_EnemyAttackCtrl)
        .method("ArrowMan_AttackCtrl", &Enemy::ArrowMan_AttackCtrl)
        .method("Nurse_AttackCtrl", &Enemy::Nurse_AttackCtrl);
}

}  // namespace game
