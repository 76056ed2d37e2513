/*
 * Runs one soldier of a battle from set-up to corpse and reports its fate to the battle
 * controller. start() picks the hostile layer, scales the figures and launches routines that share
 * targetEntity: the path routine walks to it, the tracking routine varies the search radius, and
 * physics contacts turn it into timed attacks. Hits and death pass points, kills and the outcome
 * to GameManager, directly in single play and through its network view online. The layer must name
 * a side before start() runs, since targets, rewards and victory all follow from it.
 */
#include "units/EnemyMulti.h"

#include <cmath>
#include <string>

#include "battle/Attack.h"
#include "battle/BattleText.h"
#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "platform/core/GameObject.h"
#include "platform/core/ScopedTiming.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Registry.h"
#include "platform/resources/AssetLibrary.h"
#include "platform/services/Network.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "rules/SoldierRules.h"
#include "units/ArrowCtrl.h"
#include "units/SoldierText.h"

namespace game {

namespace {
// Seconds between two passes of a path routine in normal combat; a soldier ordered back, or a
// nurse, waits kFallBackPeriod instead.
constexpr float kPathPeriod = 0.25f;
constexpr float kFallBackPeriod = 1.0f;
// Seconds between two toggles of the search radius in TrackingDistanceChange().
constexpr float kBreathPeriod = 0.5f;
// Stopping distance while following a commander. Finding an opponent puts back
// oldPathFinderStopDistance, 1 by default, so that the soldier closes in further.
constexpr float kCommanderDistance = 3;
// Radius in which OnDamage() lets a live opponent replace the current target at once.
constexpr float kCloseRange = 1.5f;
// Search radius in single play; start() puts it in place of whatever targetTrackingDistance held.
constexpr float kSinglePlayRadius = 10;
// The experience report reads the stage number with 0 when none is stored.
constexpr pref::IntRead PlayingStageNo_Hit{pref::key::PlayingStageNo, 0, pref::kMinStageNo,
                                           pref::kMaxStageNo};

// Guards the layer handed to an arrow: a shooter on neither side's layer leaves the arrow on its
// template's layer.
bool sideLayer(int32_t l) {
    return l == layer::Player || l == layer::Enemy;
}

// Goes down the whole tree, because a layer belongs to one object: a child would otherwise keep
// the layer of the template.
void setLayerOfTree(hv::GameObject& o, int32_t l) {
    o.setLayer(l);
    for (hv::GameObject* ch : o.children())
        setLayerOfTree(*ch, l);
}
}  // namespace

// True on the one device that runs the behaviour: any device in single play, the master client
// online. Online but outside a room nobody decides, so start(), update() and contacts do nothing
// further there.
bool EnemyMulti::decides() {
    if (singlePlay()) return true;
    hv::Network* net = hv::Network::of(world());
    return net && net->inRoom() && net->isMasterClient();
}

// An object without a network view counts as owned here, so a purely local soldier still reports
// its hits and death.
bool EnemyMulti::ownedHere() {
    auto* view = getComponent<hv::NetworkView>();
    return !view || view->isMine();
}

// Matches a part anywhere in the object name, so a numbered or suffixed copy of a castle,
// barricade or archer is still recognised. Renaming such an object changes its behaviour.
bool EnemyMulti::nameHas(std::string_view part) const {
    return gameObject().name().find(part) != std::string::npos;
}

void EnemyMulti::awake() {
    takeEngineParts();
    // This small random spread is the base speed that scaleAtStart() later multiplies through
    // agentSpeed().
    setAgentSpeed(world().random().range(1.0f, 1.1f));
}

void EnemyMulti::onEnable() {
    LivingEntity::onEnable();
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (gameObject().compareTag(tag::Boss)) {
        // One draw scales reward, health and damage together, so a tougher boss also pays more.
        // With 2.0, a practice reward of 150 becomes 300, and the boss deals twice the damage of
        // its Attack component.
        const float m = world().random().range(1.0f, 2.8f);
        if (gm && gm->isExcercisePlay) {
            gm->wantedMoney = static_cast<int32_t>(m * static_cast<float>(gm->wantedMoney));
            if (hv::GameObject* wanted = world().findWithTag(tag::Wanted))
                if (auto* text = wanted->getComponent<hv::Text>())
                    text->setText(caption(world(), "Wanted: ") + std::to_string(gm->wantedMoney));
        }
        startingHealth = m * startingHealth;
        setHealth(startingHealth);
        if (auto* own = getComponent<Attack>()) damage = m * own->damage;
    }
    // Raises the maximum for bosses and other soldiers alike. A boss with 100 health and a draw of
    // 2.0 stands at 200 health with a maximum of 300 here; start() fills it up on the deciding
    // device.
    startingHealth = 1.5f * startingHealth;
    showBar(startingHealth, health());
    attackFire = getComponent<Attack>();
    // Re-attaching puts the agent on the navigation surface where the soldier stands now.
    if (pathFinder) {
        pathFinder->setEnabled(false);
        pathFinder->setEnabled(true);
    }
}

// Sets the target mask before asking who decides, because OnDamage() searches with that mask on a
// device that does not decide too. The mask comes from the layer as it stands now; on any other
// layer it keeps its earlier value and no path routine starts.
void EnemyMulti::start() {
    if (gameObject().layer() == layer::Enemy)
        whatIsTarget = static_cast<int32_t>(layer::PlayerMask);
    else if (gameObject().layer() == layer::Player)
        whatIsTarget = static_cast<int32_t>(layer::EnemyMask);
    if (!decides()) return;
    if (singlePlay()) targetTrackingDistance = kSinglePlayRadius;
    const bool nurse = gameObject().compareTag(tag::Nurse);
    // The mask selects the routine: a soldier hunting the enemy layer follows the own commander,
    // one hunting the player layer follows the opposing one. A nurse gets the healing routine on
    // either side.
    if (static_cast<uint32_t>(whatIsTarget) == layer::EnemyMask) {
        startCoroutine(UpdatePathOur());
        if (nurse) startCoroutine(NurseHealing());
    } else if (static_cast<uint32_t>(whatIsTarget) == layer::PlayerMask) {
        startCoroutine(UpdatePathEnemy());
        if (nurse) startCoroutine(NurseHealing());
    }
    // Up to 10 % either way on the attack interval keeps soldiers created together from striking
    // in step. Nurses use the same interval between two healings.
    modifiedTimeBetAttack = world().random().range(0.9f, 1.1f) * timerBetAttack;
    if (swordObj) swordObj->setActive(false);
    originalHealth = health();
    // TrackingDistanceChange() toggles around this saved value, so it must be stored after the
    // single-play radius is set and before the routine starts.
    oldtargetTrackingDistance = targetTrackingDistance;
    startCoroutine("TrackingDistanceChange", hv::Value(kBreathPeriod));
    setStoppingDistance(oldPathFinderStopDistance);
    // Scaling comes before the bar is filled: it changes startingHealth, and the lines below copy
    // the final value into the health and the bar.
    scaleAtStart();
    showBar(startingHealth, startingHealth);
    setHealth(startingHealth);
    setBarValue(health());
}

// Multiplies the soldier's figures once and hands them to Setup(). Online, one draw near 2 applies
// to all three. In single play the stage, the commander's level, the side and the bought upgrades
// decide.
void EnemyMulti::scaleAtStart() {
    auto& random = world().random();
    if (!singlePlay()) {
        const float c = random.range(2.0f, 2.1f);
        Setup(c * startingHealth, c * damage, c * agentSpeed());
        return;
    }
    const float r1 = random.range(1.0f, 1.1f);
    float r2 = random.range(1.0f, 1.1f);
    const int32_t stage = stageNumber();
    // Up to stage 10 the stage number itself is the level and one factor scales everything. Beyond
    // that the stored commander level counts and speed gets its own factor: level 100 with a draw
    // of 1.05 gives 1.05 + 0.1 + 1.8 = 2.95.
    const bool scenario = stage <= 10;
    int32_t level = stage;
    if (!scenario) {
        level = pref::nowLevel.read(world().prefs());
        r2 = r2 + static_cast<float>(level) * 0.001f + 1.8f;
    }
    hv::Ref<GameManager> gm = GameManager::instance(world());
    // Upgrades go to the player's side alone and are applied before the stage factor, so the two
    // multiply: 100 health with the shield becomes 120, then 120 times the factor.
    if (gameObject().layer() == layer::Player && gm) {
        const GameData& items = gm->gameData;
        if (items.ishavingPowerUp) {
            damage *= 1.2f;
            world().log().info(soldierlog::PowerUp);
        }
        if (items.ishavingShieldUp) {
            startingHealth *= 1.2f;
            world().log().info(soldierlog::ShieldUp);
        }
        if (items.ishavingSpeedUp) {
            setAgentSpeed(agentSpeed() * 1.2f);
            world().log().info(soldierlog::SpeedUp);
        }
    }
    // Beyond stage 10 the opposing side keeps its health and damage, which the spawner has already
    // raised by level, and takes just the speed factor; the player's side also gets the stage
    // factor.
    const float f = soldiers::stageFactor(r1, level);
    if (scenario)
        Setup(f * startingHealth, f * damage, f * agentSpeed());
    else if (gameObject().layer() == layer::Enemy)
        Setup(startingHealth, damage, r2 * agentSpeed());
    else
        Setup(f * startingHealth, f * damage, r2 * agentSpeed());
}

// Sets maximum and current health together, so the soldier is at full health afterwards. A
// headquarters overrides whatever was passed: it gets a fixed health and speed 0, so scaling
// cannot move or weaken it.
void EnemyMulti::Setup(float newHealth, float newDamage, float newSpeed) {
    startingHealth = newHealth;
    setHealth(newHealth);
    damage = newDamage;
    setAgentSpeed(gameObject().compareTag(tag::Boss) ? newSpeed * 1.1f : newSpeed);
    if (gameObject().compareTag(tag::Center)) {
        startingHealth = soldiers::kHeadquartersHealth;
        setHealth(soldiers::kHeadquartersHealth);
        setAgentSpeed(0);
        showBar(startingHealth, health());
    }
}

// Accepts the two side names; any other name is logged and changes nothing. It sets the layer
// alone and leaves whatIsTarget as it is.
void EnemyMulti::SetupLayer(std::string layerName) {
    if (layerName == "Player")
        gameObject().setLayer(layer::Player);
    else if (layerName == "Enemy")
        gameObject().setLayer(layer::Enemy);
    else
        world().log().error("SetupLayer: no side layer named '" + layerName + "'; the layer stays.");
}

// Lets through local calls, calls from the master client and calls this device sent itself; the
// rest are refused and reported. Sender 0 means that no remote call is being handled.
bool EnemyMulti::acceptSetupFrom(std::string_view method) {
    hv::Network* net = hv::Network::of(world());
    if (!net || net->currentSender() == 0) return true;  // a local call
    if (net->currentCallFromMaster() || net->currentSender() == net->localActor()) return true;
    net->refuseNotFromMaster(method);
    return false;
}

void EnemyMulti::remoteSetup(float newHealth, float newDamage, float newSpeed) {
    if (!acceptSetupFrom(rpc::Setup)) return;
    // The finite test is needed as well as the range test: every comparison with NaN is false, so
    // NaN would pass both limits. The limits themselves are accepted, and one bad value refuses
    // the whole set-up, so no half-applied mix remains.
    const auto bad = [](float v, float max) { return !std::isfinite(v) || v < 0 || v > max; };
    if (bad(newHealth, kMaxSetupHealth) || bad(newDamage, kMaxSetupDamage) || bad(newSpeed, kMaxSetupSpeed)) {
        world().log().error("Setup refused on '" + gameObject().name() +
                            "': health, damage or speed out of range (" + std::to_string(newHealth) + ", " +
                            std::to_string(newDamage) + ", " + std::to_string(newSpeed) + ").");
        return;
    }
    Setup(newHealth, newDamage, newSpeed);
}

void EnemyMulti::remoteSetupLayer(std::string layerName) {
    if (acceptSetupFrom(rpc::SetupLayer)) SetupLayer(std::move(layerName));
}

hv::Routine EnemyMulti::TrackingDistanceChange(float delayedTime) {
    // Each run toggles, waits and starts the next run with 0.5 s; one loop does the same for the
    // soldier's whole life without a new routine every half second.
    for (float wait = delayedTime;; wait = kBreathPeriod) {
        // With a saved radius of 10 the search radius goes 5, 10, 5 and so on. The first wait is
        // the caller's delay, the later ones half a second.
        if (targetTrackingDistance == oldtargetTrackingDistance)
            targetTrackingDistance = oldtargetTrackingDistance / 2;
        else
            targetTrackingDistance = oldtargetTrackingDistance;
        co_await hv::wait::seconds(wait);
    }
}

// Makes the own commander the target: in single play the one whose name contains the chosen hero,
// online the one this device owns. It is also kept in oldMyTrackingAgent, by which UpdatePathOur()
// tells following from fighting.
void EnemyMulti::FollowPlayer() {
    resumeAgent();
    commanders_.clear();
    world().findAllWithTag(tag::Player, commanders_);
    const bool single = singlePlay();
    const std::string hero =
        single ? pref::Selected_PlayerCharacter_Name.read(world().prefs()) : std::string();
    for (hv::GameObject* commander : commanders_) {
        if (single) {
            if (commander->name().find(hero) == std::string::npos) continue;
        } else {
            auto* view = commander->getComponent<hv::NetworkView>();
            if (!view || !view->isMine()) continue;
        }
        auto* entity = commander->getComponent<LivingEntity>();
        if (!entity) continue;
        targetEntity = entity;
        oldMyTrackingAgent = entity;
    }
    // If no commander was found, an earlier target is still there and the soldier walks on to it;
    // with no target at all it gets no new destination.
    if (targetEntity) {
        goTo(targetEntity->gameObject().position());
        setStoppingDistance(kCommanderDistance);
    }
}

// Counterpart of FollowPlayer() for the opposing side. It runs on the master client, so the
// opposing commander is the one this device does not own. In single play it does nothing.
void EnemyMulti::FollowEnemy() {
    if (singlePlay()) return;
    resumeAgent();
    commanders_.clear();
    world().findAllWithTag(tag::Player, commanders_);
    for (hv::GameObject* commander : commanders_) {
        auto* view = commander->getComponent<hv::NetworkView>();
        if (!view) {
            world().log().info(soldierlog::NoIdentity);
            continue;
        }
        if (!view->isMine())
            if (auto* entity = commander->getComponent<LivingEntity>()) targetEntity = entity;
        // Remembers the followed commander, so that UpdatePathEnemy() keeps searching for
        // opponents instead of treating the commander as prey.
        oldEnemyTrackingAgent = targetEntity;
    }
    if (targetEntity) {
        goTo(targetEntity->gameObject().position());
        setStoppingDistance(kCommanderDistance);
    }
}

// Each pass does one of three things: falls back to the commander, chases the current target, or
// searches for a new one. The order to fall back is tested first, so it breaks off a chase at the
// next pass.
hv::Routine EnemyMulti::UpdatePathOur() {
    const bool nurse = gameObject().compareTag(tag::Nurse);
    while (!dead()) {
        hv::Ref<GameManager> gm = GameManager::instance(world());
        if ((gm && gm->isOrderToBack_from_Master) || nurse) {
            world().log().info(soldierlog::FallBack);
            FollowPlayer();
            co_await hv::wait::seconds(kFallBackPeriod);
            continue;
        }
        // A target that is the commander does not count as an opponent: the soldier goes to the
        // search branch each pass and can leave the commander as soon as an opponent comes into
        // range.
        if (hasTarget() && targetEntity.get() != oldMyTrackingAgent.get()) {
            goTo(targetEntity->gameObject().position());
        } else {
            stopAgent();
            LivingEntity* found =
                firstLiveWithin(targetTrackingDistance, static_cast<uint32_t>(whatIsTarget));
            // Following starts when the search leaves the list empty. If it holds colliders but no
            // live entity, the soldier stays stopped until the next pass.
            if (found_.empty()) FollowPlayer();
            if (found) {
                targetEntity = found;
                setStoppingDistance(oldPathFinderStopDistance);
            }
        }
        co_await hv::wait::seconds(kPathPeriod);
    }
}

// Same cycle as UpdatePathOur(), but it listens to the other side's order to fall back and
// compares with oldEnemyTrackingAgent.
hv::Routine EnemyMulti::UpdatePathEnemy() {
    const bool nurse = gameObject().compareTag(tag::Nurse);
    while (!dead()) {
        hv::Ref<GameManager> gm = GameManager::instance(world());
        if ((gm && gm->isOrderToBack_from_Local) || nurse) {
            FollowEnemy();
            co_await hv::wait::seconds(kFallBackPeriod);
            continue;
        }
        if (hasTarget() && targetEntity.get() != oldEnemyTrackingAgent.get()) {
            goTo(targetEntity->gameObject().position());
        } else {
            stopAgent();
            LivingEntity* found =
                firstLiveWithin(targetTrackingDistance, static_cast<uint32_t>(whatIsTarget));
            if (found_.empty()) FollowEnemy();
            if (found) {
                targetEntity = found;
                setStoppingDistance(oldPathFinderStopDistance);
            }
        }
        co_await hv::wait::seconds(kPathPeriod);
    }
}

hv::Routine EnemyMulti::NurseHealing() {
    while (!dead()) {
        co_await hv::wait::seconds(modifiedTimeBetAttack);
        // The nurse may have died during the wait; without this second test a corpse would heal
        // once more.
        if (dead()) break;
        Nurse_AttackCtrl();
    }
}

// Heals live entities on the nurse's own layer within the search radius, herself excepted. Her
// damage figure is the amount restored, so whatever raises damage raises healing too.
void EnemyMulti::Nurse_AttackCtrl() {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (gm && gm->isGameOver()) return;
    collectWithin(targetTrackingDistance, 1u << gameObject().layer());
    for (size_t i = 0; i < found_.size(); ++i) {
        auto* entity = found_[i]->gameObject().getComponent<LivingEntity>();
        if (entity && entity != this && !entity->dead()) entity->RestoreHealth(damage);
    }
    trigger("Skill");
}

// While the battle is paused the agent is stopped every frame, since a path routine may have sent
// it off again in between. The animator keeps its last state during that time.
void EnemyMulti::update() {
    if (!decides()) return;
    if (battlePaused() && gameObject().activeInHierarchy() && pathFinder && pathFinder->enabled()) {
        stopAgent();
        return;
    }
    if (enemyAnimator) enemyAnimator->setBool("HasTarget", hasTarget());
}

void EnemyMulti::onTriggerStay(hv::Collider& other) {
    // Contacts come in every physics step for every touching pair: the cheapest refusals first.
    if (dead() || now() < lastAttackTime + modifiedTimeBetAttack) return;
    hv::GameObject& o = other.gameObject();
    // Tests the contact's layer as one bit against the mask. A contact off that layer goes on just
    // if it is the object of the current target.
    const bool onTargetLayer = ((1u << o.layer()) & static_cast<uint32_t>(whatIsTarget)) != 0;
    if (!onTargetLayer && (!targetEntity || &targetEntity->gameObject() != &o))
        return;  // an own-side neighbour
    if (!decides()) return;
    if (GameManager* gm = controller(); gm && gm->isGameOver()) return;
    auto* entity = o.getComponent<LivingEntity>();
    // A live opponent in contact becomes the target even if the soldier was heading for another
    // one, so it fights whoever stands in its way.
    if (entity && !entity->dead() && onTargetLayer) targetEntity = entity;
    if (!entity || entity != targetEntity.get() || entity->dead()) return;
    // The time is stored before the attack starts, so further contacts in the same physics step
    // fail the interval test above.
    lastAttackTime = now();
    hv::GameObject& self = gameObject();
    if (self.compareTag(tag::Magic) || self.compareTag(tag::Boss))
        Boss_EnemyAttackCtrl();
    else if (self.compareTag(tag::ArrowMan) || self.compareTag(tag::Center))
        ArrowMan_AttackCtrl({});  // the volley does not aim at the contact's point
    else
        Normal_EnemyAttackCtrl();
}

void EnemyMulti::Normal_EnemyAttackCtrl() {
    const int32_t r = world().random().range(1, 5);
    trigger(r == 1 ? "Skill" : "Attack");
    swingSword(0.8f);
}

// One draw picks both the animation and the shot, so they match: 1 or 2 gives "Active" with
// "Power", 3 gives "Passive" with "PilSal", the rest "Attack" with "Normal". Wizards fire in every
// battle, bosses just in practice; otherwise a boss has its sword alone.
void EnemyMulti::Boss_EnemyAttackCtrl() {
    const int32_t r = world().random().range(1, 5);
    trigger(r <= 2 ? "Active" : r == 3 ? "Passive" : "Attack");
    hv::Ref<GameManager> gm = GameManager::instance(world());
    const bool practice = gm && gm->isExcercisePlay;
    const bool fires =
        gameObject().compareTag(tag::Magic) || (gameObject().compareTag(tag::Boss) && practice);
    if (fires && attackFire) attackFire->Fire(r <= 2 ? "Power" : r == 3 ? "PilSal" : "Normal");
    swingSword(1.0f);
}

// Scales the world position itself, so the shift grows with the distance from the origin: at x =
// 10 the arrow starts between 10 and 11.5. Each call draws anew, which separates the arrows of a
// volley.
hv::Vec3 EnemyMulti::volleyPosition() {
    return gameObject().position() * world().random().range(1.0f, 1.15f);
}

// Creates one arrow, locally in single play and through the network online. A missing template is
// logged once per soldier, since the attack repeats for as long as the contact lasts.
void EnemyMulti::shootArrow(std::string_view templateName, hv::Vec3 at, hv::Quat rotation, bool takeLayer) {
    if (!world().assets().templateExists(templateName)) {
        if (!arrowMissingTold_)
            world().log().error("'" + gameObject().name() + "' has no arrow to shoot: no template named '" +
                                std::string(templateName) + "'.");
        arrowMissingTold_ = true;
        return;
    }
    hv::ScopedTiming timing(world(), ArrowCtrl::kTiming);
    hv::GameObject* arrow = nullptr;
    if (singlePlay()) {
        if (hv::GameObject* original = world().findTemplate(templateName))
            arrow = world().instantiate(*original, at, rotation);
    } else if (hv::Network* net = hv::Network::of(world())) {
        arrow = net->instantiate(templateName, at, rotation);
    }
    // The arrow may be null if creation failed. Its layer follows the shooter, children included.
    if (arrow && takeLayer && sideLayer(gameObject().layer())) setLayerOfTree(*arrow, gameObject().layer());
}

void EnemyMulti::ArrowMan_AttackCtrl(hv::Vec3) {
    auto& random = world().random();
    const int32_t r = random.range(1, 5);
    const bool single = singlePlay();
    const bool center = gameObject().compareTag(tag::Center);
    const std::string_view arrowName =
        single && nameHas(object::BoChoPart) ? templates::CrossBowArrowGravity : templates::CrossBowArrow;
    const hv::Quat facing = gameObject().rotation();
    // A headquarters fires a volley at every attack, an archer on a draw of 1 or 2. Online the
    // headquarters adds two arrows straight ahead, four in all; in single play it stays at two.
    if (r <= 2 || center) {
        trigger("Skill");
        for (int i = 0; i < 2; ++i) {
            const hv::Vec3 at = volleyPosition();
            const float turn = static_cast<float>(random.range(-30, 30));
            // A headquarters of a single-player battle leaves its two arrows on their template layer.
            shootArrow(arrowName, at, hv::Quat::angleAxis(turn, hv::Vec3::up()) * facing,
                       !(center && single));
        }
        if (center && !single)
            for (int i = 0; i < 2; ++i)
                shootArrow(templates::CrossBowArrow, volleyPosition(), facing, true);
        return;
    }
    trigger("Attack");
    shootArrow(arrowName, volleyPosition(), facing, true);
}

// Sends one call to the controller's network view and drops it silently without a room, a
// controller or a view. Callers can therefore use it in single play without asking first.
void EnemyMulti::reportToController(std::string_view method, hv::RpcTarget target, hv::Value arg) {
    // Outside a room the call reaches nobody: its argument list is not even built.
    hv::Network* net = hv::Network::of(world());
    if (!net || !net->inRoom()) return;
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (!gm) return;
    if (auto* view = gm->getComponent<hv::NetworkView>()) view->rpc(method, target, {std::move(arg)});
}

// Rewards the hit, picks a new target, then lets the base class apply the damage. The dead test
// comes before that, so the killing hit still earns points and hits on a corpse earn none.
void EnemyMulti::OnDamage(float hit, hv::Vec3 hitPoint, hv::Vec3 hitNormal) {
    const bool hammer = gameObject().compareTag(tag::Hammer);
    if (!dead()) {
        playHitEffect(hitPoint, hitNormal);
        const int32_t l = gameObject().layer();
        const bool single = singlePlay();
        // Sides are as this device sees them. A hit on the enemy layer pays the local player or
        // the master client; a hit on the player layer pays the other device.
        if (l == layer::Enemy && (ownedHere() || single)) {
            const int32_t points = soldiers::hitExperience(
                hammer, PlayingStageNo_Hit.read(world().prefs()) == scene::SpecialStage);
            if (single) {
                if (hv::Ref<GameManager> gm = GameManager::instance(world())) gm->AddScore(points);
            } else {
                reportToController(rpc::AddScore, hv::RpcTarget::MasterClient, hv::Value(points));
                world().log().info(soldierlog::ExpOnMaster);
            }
        } else if (l == layer::Player && ownedHere()) {
            reportToController(rpc::AddScore, hv::RpcTarget::Others,
                               hv::Value(soldiers::hitExperience(hammer, false)));
            world().log().info(soldierlog::ExpOnGuest);
        }
    }
    // Castles and barricades are buildings and must not turn towards the blow.
    if (!nameHas(object::CastlePart) && !nameHas(object::BaricadePart)) lookAlong(hitNormal);
    if (LivingEntity* close = firstLiveWithin(kCloseRange, static_cast<uint32_t>(whatIsTarget)))
        targetEntity = close;
    LivingEntity::OnDamage(hit, hitPoint, hitNormal);
    setBarValue(health());
    // If the target is a commander after the hit, a live opponent within the search radius
    // replaces it, so a soldier under attack stops following and fights.
    if (targetEntity && targetEntity->gameObject().compareTag(tag::Player))
        if (LivingEntity* found =
                firstLiveWithin(targetTrackingDistance, static_cast<uint32_t>(whatIsTarget)))
            targetEntity = found;
}

// Goes through the type registry, so this class needs no header of that component. A building
// without the type, the component or the method is left as it is.
void EnemyMulti::wreck() {
    // The wreck is the building's own component, reached by its name.
    const hv::TypeInfo* type = world().registry().find("AfterDestroyCtrl");
    hv::Component* c = type ? gameObject().getComponent(type) : nullptr;
    if (!c) return;
    if (const hv::MethodInfo* m = c->typeInfo()->findNullaryMethod("DestroyObj"))
        m->invoke(static_cast<hv::Object*>(c), {});
}

// Reports kill and outcome first, then runs the base death, the corpse state and the delayed
// removal.
void EnemyMulti::Die() {
    const int32_t l = gameObject().layer();
    const bool single = singlePlay();
    hv::Ref<GameManager> gm = GameManager::instance(world());
    const bool center = gameObject().compareTag(tag::Center);
    if (l == layer::Enemy && (ownedHere() || single)) {
        if (single) {
            if (gm) gm->AddKill_Count(1);
        } else {
            reportToController(rpc::AddKill_Count, hv::RpcTarget::MasterClient, hv::Value(1));
            world().log().info(soldierlog::KillOnMaster);
        }
        const bool practice = gm && gm->isExcercisePlay;
        // The fall of an opposing headquarters ends the battle, as does a boss in practice or
        // single play. The master client is told true and the others false; for the own
        // headquarters below the values are swapped.
        if (center || (gameObject().compareTag(tag::Boss) && (practice || single))) {
            if (single && gm) gm->Win_VictoryDisplyed(true);
            reportToController(rpc::Win_VictoryDisplyed, hv::RpcTarget::MasterClient, hv::Value(true));
            reportToController(rpc::Win_VictoryDisplyed, hv::RpcTarget::Others, hv::Value(false));
        }
    } else if (l == layer::Player && ownedHere()) {
        reportToController(rpc::AddKill_Count, hv::RpcTarget::Others, hv::Value(1));
        world().log().info(soldierlog::KillOnGuest);
        if (center) {
            reportToController(rpc::Win_VictoryDisplyed, hv::RpcTarget::MasterClient, hv::Value(false));
            reportToController(rpc::Win_VictoryDisplyed, hv::RpcTarget::Others, hv::Value(true));
        }
    }
    trigger("Die");
    LivingEntity::Die();
    becomeCorpse();
    if (single && (nameHas(object::CastlePart) || nameHas(object::BaricadePart))) wreck();
    invoke("DeleteObj", 1.0f);
}

// The order, health then maximum, must match onStreamRead().
void EnemyMulti::onStreamWrite(hv::StreamWriter& out) {
    out.send(health());
    out.send(startingHealth);
}

void EnemyMulti::onStreamRead(hv::StreamReader& in) {
    const float h = in.nextFloat(health());
    // The pair is taken or refused as a whole: 120 of 100 is refused and both old values stay. The
    // maximum has the same upper limit as a remote set-up.
    const float maximum = in.nextFloat(startingHealth);
    // Values from the other device are taken only when they make sense.
    if (std::isfinite(h) && std::isfinite(maximum) && maximum >= 0 && maximum <= kMaxSetupHealth &&
        h <= maximum) {
        setHealth(h);
        startingHealth = maximum;
    }
    if (healthSlider) {
        healthSlider->setMaxValue(startingHealth);
        healthSlider->setValue(health());
    }
}

// Names here are looked up at run time: start() launches "TrackingDistanceChange" by its string.
// The remote names lead to the checking wrappers, not straight to Setup() and SetupLayer().
void EnemyMulti::reflect(hv::ClassBuilder<EnemyMulti>& c) {
    c.field("oldPathFinderStopDistance", &EnemyMulti::oldPathFinderStopDistance)
        .field("oldtargetTrackingDistance", &EnemyMulti::oldtargetTrackingDistance)
        .field("oldEnemyTrackingAgent", &EnemyMulti::oldEnemyTrackingAgent)
        .field("oldMyTrackingAgent", &EnemyMulti::oldMyTrackingAgent)
        .remote(std::string(rpc::Setup), &EnemyMulti::remoteSetup)
        .remote(std::string(rpc::SetupLayer), &EnemyMulti::remoteSetupLayer)
        .method("FollowPlayer", &EnemyMulti::FollowPlayer)
        .method("FollowEnemy", &EnemyMulti::FollowEnemy)
        .method("TrackingDistanceChange", &EnemyMulti::TrackingDistanceChange)
        .method("UpdatePathOur", &EnemyMulti::UpdatePathOur)
        .method("UpdatePathEnemy", &EnemyMulti::UpdatePathEnemy)
        .method("NurseHealing", &EnemyMulti::NurseHealing)
        .method("Normal_EnemyAttackCtrl", &EnemyMulti::Normal_EnemyAttackCtrl)
        .method("Boss_EnemyAttackCtrl", &EnemyMulti::Boss_EnemyAttackCtrl)
        .method("ArrowMan_AttackCtrl", &EnemyMulti::ArrowMan_AttackCtrl)
        .method("Nurse_AttackCtrl", &EnemyMulti::Nurse_AttackCtrl);
}

}  // namespace game
