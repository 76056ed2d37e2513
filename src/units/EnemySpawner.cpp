/*
 * Creates the soldiers of both sides in timed waves and charges their price. start() schedules
 * SpawnWave_Enemy() on the master client or in single play; each wave advances a counter whose
 * remainder by 5 picks the template, and CreatEnemy() and CreatOur() check gold, place a copy, set
 * it up and watch its death. Online, every soldier is set up by remote calls that give it the
 * opposite layer on the other device. The remaining wave time lives in GameManager and is streamed
 * from here.
 */
#include "units/EnemySpawner.h"

#include <cstdint>

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/BattleText.h"
#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "feedback/SinglePlayShowNum.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "rules/SoldierRules.h"
#include "units/EnemyMulti.h"
#include "units/SoldierText.h"

namespace game {

namespace {

// Seconds from start() to the first wave; later waves use the controller's interval.
constexpr float kFirstWave = 0.5f;
// Radius of the random offset around a spawn point.
constexpr float kSpawnScatter = 2;
// Gold given to the opposing side before each practice soldier, so that side cannot run out.
constexpr int32_t kPracticeGold = 100000;
constexpr float kPracticeBonus = 1.1f;
// Seconds a dead soldier stays in the world before its object is destroyed.
constexpr float kRemoveAfterDeath = 2;
constexpr int32_t kDeathScore = 10;
// The longest wave period a streamed cooldown value is taken for.
constexpr float kMaxStreamedCooldown = 3600;

// Does not clamp t: 0.2 between 10 and 60 gives 20, and a t above 1 goes beyond b.
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Does nothing when the battle has no UI manager or no information text.
void showInformation(hv::World& world, std::string_view text) {
    if (hv::Ref<UIManager> ui = UIManager::instance(world); ui && ui->infromationText)
        ui->infromationText->setText(std::string(text));
}

}  // namespace

bool EnemySpawner::onlineBattle() {
    hv::Network* net = hv::Network::of(world());
    return !singlePlay() && net && net->inRoom();
}

bool EnemySpawner::onMaster() {
    hv::Network* net = hv::Network::of(world());
    return net && net->inRoom() && net->isMasterClient();
}

// The controller's flag decides once a controller exists; the stored preference stands in before
// that.
bool EnemySpawner::singlePlay() {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    return gm ? gm->isSinglePlay : pref::IsSinglePlay.read(world().prefs());
}

// Raises the maxima and leaves the minima, so a level pays off in proportion to the intensity
// drawn later. Level 10 adds 33 to healthMax, of which a soldier of intensity 0.2 gets 6.6.
void EnemySpawner::awake() {
    const auto level = static_cast<float>(pref::nowLevel.read(world().prefs()));
    damageMax += level * 0.6f;
    healthMax += level * 3.3f;
    speedMax += level * 0.3f;
}

void EnemySpawner::start() {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (hv::Ref<UIManager> ui = UIManager::instance(world()); ui && ui->readyUI) ui->readyUI->setActive(true);
    const bool single = singlePlay();
    if ((onMaster() || single) && gm) {
        // The period is read once: a faster-wave horn picked up later changes the next battle only.
        const float period = gm->delta_Make_Enemy_interval_Time;
        invokeRepeating("SpawnWave_Enemy", kFirstWave, period);
        // The cooldown display gets the same period as the waves, so the two run in step.
        gm->startCoroutine("Cal_CoolTime_Soldier", hv::Value(period));
    }
    if (!single) return;
    const int32_t stage = pref::PlayingStageNo.read(world().prefs());
    const std::string hero = pref::Selected_PlayerCharacter_Name.read(world().prefs());
    for (const auto& boss : bossPlayers) {
        if (!boss) continue;
        auto* mark = boss->getComponent<SinglePlayShowNum>();
        const int32_t from = mark ? mark->showWhenStageNumberIs : 0;
        // A boss appears from one stage before its mark: stored stage 3 shows mark 4 and hides
        // mark 5. Without a mark it has no stage limit. The boss that is the chosen hero stays
        // hidden, so the player does not meet a double.
        const bool show = stage + 1 >= from && boss->name().find(hero) == std::string::npos;
        boss->setActive(show);
    }
}

void EnemySpawner::update() {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (onMaster() && gm && !gm->isGameOver()) UpdateUI();
}

void EnemySpawner::UpdateUI() {}

// One wave: restarts the cooldown, advances the counter and creates both sides. After the battle
// ends it cancels its own repetition. Until all players are there it returns before counting, so
// no slot of the cycle is lost.
void EnemySpawner::SpawnWave_Enemy() {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (!gm) return;
    gm->nowReturnSoldierTime = 0;
    if (gm->isGameOver()) {
        cancelInvoke("SpawnWave_Enemy");
        return;
    }
    const bool online = !gm->isSinglePlay;
    if (online && !gm->isAllPlayerHere) return;
    // The count only matters modulo 5 (the headquarters slot); at the end of the range it wraps onto
    // the same place of the cycle instead of overflowing.
    wave = wave < INT32_MAX ? wave + 1 : wave % 5 + 1;
    if (wave % 5 == 1) {
        centers_.clear();
        world().findAllWithTag(tag::Center, centers_);
        // With more than one headquarters standing, the slot is skipped by counting once more:
        // wave 6 becomes 7 and this wave creates template 2.
        if (centers_.size() > 1) {
            world().log().info(soldierlog::CenterExists);
            wave = wave + 1;
        } else if (online) {
            sendToSpawner(rpc::DisplayUI_SpwanCenter, hv::RpcTarget::All);
        }
    }
    Spawn_By_Godong(spawnCount, spawnCount);
}

// Creates up to the given number per side, all from template wave % 5. The opposing side is
// created online alone; in single play this adds own soldiers.
void EnemySpawner::Spawn_By_Godong(int32_t spawnCountEnemy, int32_t spawnCountOur) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    const bool online = gm && !gm->isSinglePlay;
    auto& random = world().random();
    const bool centerSlot = wave % 5 == 1;
    // Counts are bounded so that a call by name cannot ask for an endless loop.
    const int32_t enemies = std::clamp(spawnCountEnemy, 0, 100);
    const int32_t ours = std::clamp(spawnCountOur, 0, 100);
    for (int32_t i = 0; i < enemies; ++i) {
        const float intensity = random.range(0.1f, 0.3f);
        // In the headquarters slot the second soldier is left out, so a count of 2 creates one per
        // side.
        if (online && !(i == 1 && centerSlot)) CreatEnemy(intensity, wave % 5);
    }
    for (int32_t i = 0; i < ours; ++i) {
        const float intensity = random.range(0.1f, 0.3f);
        if (!(i == 1 && centerSlot)) CreatOur(intensity, wave % 5);
    }
}

// Creates a whole set for one side, with intensities up to 1.0 where a wave stops at 0.3.
// CreatOur() still applies its gold and headquarters rules to each index.
void EnemySpawner::Spawn_By_Godong_by_Item(bool isMaster) {
    auto& random = world().random();
    if (isMaster) {
        for (int32_t i = 0; i < soldiers::kTemplatesPerSide; ++i)
            CreatOur(random.range(0.1f, 1.0f), i);
        return;
    }
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (!gm || gm->isSinglePlay) return;
    // Index 1, the headquarters slot of the waves, is left out of the opposing set.
    for (int32_t i : {0, 2, 3, 4})
        CreatEnemy(random.range(0.1f, 1.0f), i);
}

// Returns null when the template is not set or there is no network online; callers must test it. A
// missing spawn point is no failure: the copy is then scattered around the default position.
hv::GameObject* EnemySpawner::createAt(const hv::Ref<hv::GameObject>& original, size_t spawnPoint) {
    if (!original) {
        world().log().error("EnemySpawner: a soldier template is not set.");
        return nullptr;
    }
    hv::Vec3 at;
    hv::Quat rotation;
    if (spawnPoint < spawnPoints.size() && spawnPoints[spawnPoint]) {
        at = spawnPoints[spawnPoint]->position();
        rotation = spawnPoints[spawnPoint]->rotation();
    }
    at = at + world().random().insideUnitSphere() * kSpawnScatter;
    if (singlePlay()) return world().instantiate(*original, at, rotation);
    hv::Network* net = hv::Network::of(world());
    // Online the template is passed by name, so that name must be one the network can resolve.
    return net ? net->instantiate(original->name(), at, rotation) : nullptr;
}

// Keeps the list of a side to living soldiers: the death callback removes the soldier's own entry
// and any reference that has become empty. It holds references and tests them, because the spawner
// may be gone by then.
void EnemySpawner::JoinSide(EnemyMulti& soldier, bool ours) {
    std::vector<hv::Ref<EnemyMulti>>& list = ours ? OurMultis : enemyMultis;
    list.emplace_back(&soldier);
    hv::Ref<EnemySpawner> self(this);
    hv::Ref<EnemyMulti> who(&soldier);
    soldier.onDeath.add([self, who, ours] {
        if (!self) return;
        std::erase_if(ours ? self->OurMultis : self->enemyMultis,
                      [&](const hv::Ref<EnemyMulti>& r) { return !r || r.get() == who.get(); });
    });
}

// Adds removal and score to the list upkeep. Call it once per soldier: each call adds its
// callbacks again, and a second one would count the 10 points twice.
void EnemySpawner::watchDeath(EnemyMulti& soldier, bool ours) {
    JoinSide(soldier, ours);
    hv::Ref<EnemySpawner> self(this);
    hv::Ref<EnemyMulti> who(&soldier);
    soldier.onDeath.add([self, who] {
        if (self && who) self->world().destroy(&who->gameObject(), kRemoveAfterDeath);
    });
    soldier.onDeath.add([self] {
        if (!self) return;
        if (hv::Ref<GameManager> gm = GameManager::instance(self->world())) gm->AddScore(kDeathScore);
    });
}

// Creates one opposing soldier at spawn point 1. The checks run before the copy is made and the
// price is sent after it, so a refused or failed creation costs nothing.
void EnemySpawner::CreatEnemy(float intensity, int32_t count) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (!gm) return;
    if (count < 0 || static_cast<size_t>(count) >= enemyTemplates.size()) {
        world().log().error("EnemySpawner: no opposing template " + std::to_string(count) + ".");
        return;
    }
    float health = lerp(healthMin, healthMax, intensity);
    float dmg = lerp(damageMin, damageMax, intensity);
    float speed = lerp(speedMin, speedMax, intensity);
    // The gold must be set before the check below; that is why practice does not fail for lack of
    // gold. The three figures rise by a tenth: 200 health becomes 220.
    if (gm->isExcercisePlay) {
        world().log().info(soldierlog::PracticeEnemy);
        gm->other_Gold_Client = kPracticeGold;
        health *= kPracticeBonus;
        dmg *= kPracticeBonus;
        speed *= kPracticeBonus;
    }
    // A headquarters is free and skips this check. The other device, whose gold is short, gets the
    // message.
    if (count != soldiers::kHeadquartersIndex && gm->other_Gold_Client <= 1) {
        sendToSpawner(rpc::DisplayUI_SpwanFail, hv::RpcTarget::Others);
        return;
    }
    hv::GameObject* copy = createAt(enemyTemplates[static_cast<size_t>(count)], 1);
    if (!copy) return;
    const bool single = gm->isSinglePlay;
    if (onMaster() || single) copy->setLayer(layer::Enemy);
    auto* soldier = copy->getComponent<EnemyMulti>();
    if (!soldier) {
        world().log().error("EnemySpawner: the template '" + copy->name() + "' has no EnemyMulti.");
        return;
    }
    // In single play and practice the figures are set directly and the player's commander is the
    // first target. Otherwise a remote call carries them to both devices.
    if (single || gm->isExcercisePlay) {
        soldier->Setup(health, dmg, speed);
        if (gm->playerCharacter)
            if (auto* commander = gm->playerCharacter->getComponent<LivingEntity>())
                soldier->targetEntity = commander;
    } else if (auto* view = copy->getComponent<hv::NetworkView>()) {
        view->rpc(rpc::Setup, hv::RpcTarget::AllBuffered,
                  {hv::Value(health), hv::Value(dmg), hv::Value(speed)});
        world().log().info(soldierlog::EnemySetupSent);
        // On the other device this soldier is its player's own, so it gets the layer opposite to
        // the one set here.
        view->rpc(rpc::SetupLayer, hv::RpcTarget::OthersBuffered, {hv::Value("Player")});
    }
    // The gold belongs to the other device, so the price goes there as a negative amount. It
    // depends on the tag of the copy.
    if (onMaster() && count != soldiers::kHeadquartersIndex)
        if (auto* view = gm->getComponent<hv::NetworkView>())
            view->rpc(rpc::Add_Gold, hv::RpcTarget::Others, {hv::Value(-soldiers::spawnCost(copy->tag()))});
    watchDeath(*soldier, false);
}

// Creates one own soldier at spawn point 0, along the same path as CreatEnemy(). Here the gold is
// the local controller's and is spent directly.
void EnemySpawner::CreatOur(float intensity, int32_t count) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (!gm) return;
    const bool single = gm->isSinglePlay;
    const bool deciding = single || onMaster();
    if (count == soldiers::kHeadquartersIndex && single) return;
    // Without gold nothing is created, not even a headquarters, and no message is shown.
    if (deciding && gm->gold < 1) return;
    if (count < 0 || static_cast<size_t>(count) >= ourTemplates.size()) {
        world().log().error("EnemySpawner: no own template " + std::to_string(count) + ".");
        return;
    }
    const float health = lerp(healthMin, healthMax, intensity);
    const float dmg = lerp(damageMin, damageMax, intensity);
    const float speed = lerp(speedMin, speedMax, intensity);
    // Other soldiers need more than 15 gold: 15 brings the message, 16 is enough. A headquarters
    // passes with 1.
    if (count != soldiers::kHeadquartersIndex && gm->gold <= 15) {
        sendToSpawner(rpc::DisplayUI_SpwanFail, hv::RpcTarget::MasterClient);
        return;
    }
    hv::GameObject* copy = createAt(ourTemplates[static_cast<size_t>(count)], 0);
    if (!copy) return;
    if (deciding) copy->setLayer(layer::Player);
    auto* soldier = copy->getComponent<EnemyMulti>();
    if (!soldier) {
        world().log().error("EnemySpawner: the template '" + copy->name() + "' has no EnemyMulti.");
        return;
    }
    if (single) {
        soldier->Setup(health, dmg, speed);
    } else if (auto* view = copy->getComponent<hv::NetworkView>()) {
        view->rpc(rpc::Setup, hv::RpcTarget::AllBuffered,
                  {hv::Value(health), hv::Value(dmg), hv::Value(speed)});
        world().log().info(soldierlog::OurSetupSent);
        view->rpc(rpc::SetupLayer, hv::RpcTarget::OthersBuffered, {hv::Value("Enemy")});
    }
    if (deciding && count != soldiers::kHeadquartersIndex) gm->Add_Gold(-soldiers::spawnCost(copy->tag()));
    watchDeath(*soldier, true);
}

// Without a network view nothing is sent, so a call in single play without one has no effect.
void EnemySpawner::sendToSpawner(std::string_view method, hv::RpcTarget target) {
    if (auto* view = getComponent<hv::NetworkView>()) view->rpc(method, target, {});
}

void EnemySpawner::DisplayUI_SpwanCenter() {
    showInformation(world(), soldiers::headquartersMessage(currentLanguage(world())));
}

void EnemySpawner::DisplayUI_SpwanFail() {
    showInformation(world(), soldiers::kOutOfGold);
}

// Accepts local calls, marked by sender 0, and calls from the master client; others are refused
// and reported. The two remote wrappers below show their message just when this returns true.
bool EnemySpawner::acceptFromMaster(std::string_view method) {
    hv::Network* net = hv::Network::of(world());
    if (!net || net->currentSender() == 0 || net->currentCallFromMaster()) return true;
    net->refuseNotFromMaster(method);
    return false;
}

void EnemySpawner::remoteDisplayUI_SpwanCenter() {
    if (acceptFromMaster(rpc::DisplayUI_SpwanCenter)) DisplayUI_SpwanCenter();
}

void EnemySpawner::remoteDisplayUI_SpwanFail() {
    if (acceptFromMaster(rpc::DisplayUI_SpwanFail)) DisplayUI_SpwanFail();
}

void EnemySpawner::onStreamWrite(hv::StreamWriter& out) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    out.send(gm ? gm->nowReturnSoldierTime : 0.0f);
}

// A value that is not finite is dropped before the clamp, because std::clamp would let NaN
// through. A value of 5000 becomes 3600. The slider takes this device's own interval as its
// maximum.
void EnemySpawner::onStreamRead(hv::StreamReader& in) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    const float value = in.nextFloat(gm ? gm->nowReturnSoldierTime : 0.0f);
    if (!gm || !std::isfinite(value)) return;
    gm->nowReturnSoldierTime = std::clamp(value, 0.0f, kMaxStreamedCooldown);
    if (gm->returnSoldierSlider) {
        gm->returnSoldierSlider->setMaxValue(gm->delta_Make_Enemy_interval_Time);
        gm->returnSoldierSlider->setValue(gm->nowReturnSoldierTime);
    }
}

// "SpawnWave_Enemy" must match the string that start() schedules and the wave cancels. The remote
// names lead to the checking wrappers.
void EnemySpawner::reflect(hv::ClassBuilder<EnemySpawner>& c) {
    c.field("enemyTemplates", &EnemySpawner::enemyTemplates)
        .field("ourTemplates", &EnemySpawner::ourTemplates)
        .field("bossPlayers", &EnemySpawner::bossPlayers)
        .field("spawnPoints", &EnemySpawner::spawnPoints)
        .field("damageMax", &EnemySpawner::damageMax)
        .field("damageMin", &EnemySpawner::damageMin)
        .field("healthMax", &EnemySpawner::healthMax)
        .field("healthMin", &EnemySpawner::healthMin)
        .field("speedMax", &EnemySpawner::speedMax)
        .field("speedMin", &EnemySpawner::speedMin)
        .field("delta_Make_Enemy_start_Time", &EnemySpawner::delta_Make_Enemy_start_Time)
        .field("enemyMultis", &EnemySpawner::enemyMultis)
        .field("OurMultis", &EnemySpawner::OurMultis)
        .field("enemyCount", &EnemySpawner::enemyCount)
        .field("wave", &EnemySpawner::wave)
        .field("spawnCount", &EnemySpawner::spawnCount)
        .method("SpawnWave_Enemy", &EnemySpawner::SpawnWave_Enemy)
        .method("Spawn_By_Godong", &EnemySpawner::Spawn_By_Godong)
        .method("Spawn_By_Godong_by_Item", &EnemySpawner::Spawn_By_Godong_by_Item)
        .method("CreatEnemy", &EnemySpawner::CreatEnemy)
        .method("CreatOur", &EnemySpawner::CreatOur)
        .method("UpdateUI", &EnemySpawner::UpdateUI)
        .remote(std::string(rpc::DisplayUI_SpwanCenter), &EnemySpawner::remoteDisplayUI_SpwanCenter)
        .remote(std::string(rpc::DisplayUI_SpwanFail), &EnemySpawner::remoteDisplayUI_SpwanFail);
}

}  // namespace game
