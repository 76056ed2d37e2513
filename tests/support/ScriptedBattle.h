// A scripted battle on one of the game's battlefields: two armies of every kind of soldier placed
// facing each other, the spawner's waves, and the commander walking and pressing its three attack
// buttons on a fixed timetable. The battle benchmark runs it long; the determinism tests run it short
// and hash what it leaves behind.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "platform/core/World.h"
#include "platform/input/Joystick.h"
#include "rules/GameNames.h"
#include "units/ArrowCtrl.h"
#include "units/EnemyMulti.h"
#include "units/EnemySpawner.h"
#include "units/LivingEntity.h"

namespace game::scripted {

// Kinds in each army, out of 20: sword 7, archer 4, nurse 2, hammer 4, wizard 3.
inline const std::array<const char*, 20>& armyMix() {
    static const std::array<const char*, 20> kinds = {
        "Multi_Sword",    "Multi_ArrowMan", "Multi_Hammer",   "Multi_Sword",  "Multi_Magic",
        "Multi_Sword",    "Multi_ArrowMan", "Multi_Hammer",   "Multi_Nurse",  "Multi_Sword",
        "Multi_Magic",    "Multi_Sword",    "Multi_ArrowMan", "Multi_Hammer", "Multi_Sword",
        "Multi_ArrowMan", "Multi_Nurse",    "Multi_Hammer",   "Multi_Magic",  "Multi_Sword"};
    return kinds;
}

// Places `soldiers` spawned soldiers, half a side, in ranks of five either side of the middle of the
// field (x from 4 to 10.4 units out, z from -20 to 20), the allies on "Player" and the enemies on
// "Enemy". `kindOf(i)` names the template of each side's i-th soldier (file i % 5, 0 nearest the middle;
// rank i / 5); it is asked for every soldier in turn, each side from i = 0. Returns how many were placed.
template <class KindOf>
int placeRanks(hv::World& w, int soldiers, KindOf&& kindOf) {
    const int perSide = soldiers / 2;
    const int rows = (perSide + 4) / 5;
    const float rowGap = rows > 1 ? 40.0f / static_cast<float>(rows - 1) : 0.0f;
    int placed = 0;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < perSide; ++i) {
            hv::GameObject* original = w.findTemplate(kindOf(i));
            if (!original) continue;
            const float x = (side == 0 ? -1.0f : 1.0f) * (4.0f + static_cast<float>(i % 5) * 1.6f);
            const float z = -20.0f + static_cast<float>(i / 5) * rowGap;
            const hv::Quat facing = hv::Quat::euler(0, side == 0 ? 90.0f : -90.0f, 0);
            hv::GameObject* o = w.instantiate(*original, {x, 0, z}, facing);
            o->setLayer(side == 0 ? layer::Player : layer::Enemy);
            ++placed;
        }
    return placed;
}

// The scripted armies: the kinds of armyMix in turn.
inline int placeArmies(hv::World& w, int soldiers) {
    const auto& kinds = armyMix();
    return placeRanks(w, soldiers, [&](int i) { return kinds[static_cast<size_t>(i) % kinds.size()]; });
}

// The player's taps on the panels that hold the battle: the stage's mission panel is closed and each
// story message is tapped away within a quarter of a second of showing. While either is up every soldier
// stands still and the spawner waits, so a battle that leaves them up barely moves.
inline void tapAwayPanels(hv::World& w, int frame) {
    if (frame % 15 != 0) return;
    auto ui = UIManager::instance(w);
    if (!ui) return;
    if (ui->missionUI && ui->missionUI->activeInHierarchy())
        ui->CloseMissionUI();
    else if (ui->messageTextUI && ui->messageTextUI->activeInHierarchy())
        ui->BtnClicked();
}

// The commander's timetable, one call per frame at 60 frames a second: the player taps the panels
// away, and the commander walks after a point that leaves its own spawn point, crosses the field in
// two minutes towards the enemy's headquarters and sways from side to side, so that its army follows
// it into the enemy's; it strikes every half second, uses its power attack every 5 s and its special
// attack every 12 s.
inline void commanderFrame(hv::World& w, int frame) {
    tapAwayPanels(w, frame);
    auto gm = GameManager::instance(w);
    if (!gm) return;
    const float t = static_cast<float>(frame) / 60.0f;
    const hv::Vec3 goal{-28.0f + 55.0f * std::min(t, 120.0f) / 120.0f, 0, 8.0f * std::sin(t * 0.3f)};
    if (hv::GameObject* stickObject = w.findWithTag(tag::Joystick))
        if (auto* stick = stickObject->getComponent<hv::Joystick>()) {
            const hv::GameObject* hero = gm->playerCharacter.get();
            const hv::Vec3 to = hero ? goal - hero->position() : hv::Vec3{};
            stick->setAxes(std::clamp(to.x / 3.0f, -1.0f, 1.0f), std::clamp(to.z / 3.0f, -1.0f, 1.0f));
        }
    if (frame % 30 == 7) gm->Push_A_Btn();
    if (frame % 300 == 61) gm->Push_B_Btn();
    if (frame % 720 == 301) gm->Push_C_Btn();
}

// What a battle did so far, gathered once a frame outside the measured steps.
struct Tally {
    int alliesAlive = 0;
    int enemiesAlive = 0;
    int deaths = 0;      // soldiers seen alive and then dead or gone
    int arrowsSeen = 0;  // distinct arrows seen in flight
    int arrowsInFlight = 0;
    int mostArrowsInFlight = 0;
    double arrowFrames = 0;  // arrows in flight summed over the frames looked at
    uint64_t framesLooked = 0;

    void look(hv::World& w) {
        alliesAlive = enemiesAlive = arrowsInFlight = 0;
        std::unordered_set<uint64_t> soldiersNow;
        soldiersNow.reserve(living_.size() + 64);
        w.forEachSceneObject([&](hv::GameObject& o) {
            if (o.getComponent<ArrowCtrl>() && o.activeInHierarchy()) {
                ++arrowsInFlight;
                if (arrows_.insert(key(o)).second) ++arrowsSeen;
                return;
            }
            auto* s = o.getComponent<EnemyMulti>();
            if (!s || s->dead()) return;
            soldiersNow.insert(key(o));
            (o.layer() == layer::Player ? alliesAlive : enemiesAlive)++;
        });
        for (uint64_t k : living_)
            if (!soldiersNow.count(k)) ++deaths;
        living_ = std::move(soldiersNow);
        mostArrowsInFlight = std::max(mostArrowsInFlight, arrowsInFlight);
        arrowFrames += arrowsInFlight;
        ++framesLooked;
    }
    double meanArrowsInFlight() const {
        return framesLooked ? arrowFrames / static_cast<double>(framesLooked) : 0;
    }

private:
    static uint64_t key(const hv::GameObject& o) {
        return (static_cast<uint64_t>(o.id().index) << 32) | o.id().generation;
    }
    std::unordered_set<uint64_t> living_;
    std::unordered_set<uint64_t> arrows_;
};

// FNV-1a over the bits of every object's name, activity and pose, every living thing's health and
// maximum, every soldier's target, the battle controller's counters and the spawner's, in creation
// order. Two runs that differ in any of them, or in the order objects came into being, differ here.
inline uint64_t hashBattle(hv::World& w) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    auto mixValue = [&](auto v) { mix(&v, sizeof v); };
    w.forEachSceneObject([&](hv::GameObject& o) {
        mix(o.name().data(), o.name().size());
        mixValue(o.activeSelf());
        mixValue(o.layer());
        hv::Vec3 p = o.position();
        hv::Quat q = o.rotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        if (auto* life = o.getComponent<LivingEntity>()) {
            mixValue(life->health());
            mixValue(life->startingHealth);
            mixValue(life->dead());
        }
        if (auto* s = o.getComponent<EnemyMulti>()) {
            mixValue(s->damage);
            mixValue(s->lastAttackTime);
            LivingEntity* t = s->targetEntity.get();
            mixValue(t ? t->gameObject().id().index : 0u);
        }
    });
    if (auto gm = GameManager::instance(w)) {
        for (int32_t v : {gm->gold, gm->kill_Count, gm->exp_Count, gm->level_Count, gm->myoungsung,
                          gm->win_score, gm->remainPilsalCount})
            mixValue(v);
        mixValue(gm->nowPowerCoolTime);
        mixValue(gm->nowPilsalCoolTime);
        mixValue(gm->isGameOver());
    }
    if (auto* spawner = w.findObjectOfType<EnemySpawner>()) {
        mixValue(spawner->wave);
        mixValue(spawner->enemyCount);
    }
    mixValue(w.time().time);
    const hv::Random::State r = w.random().state();
    mixValue(r.state);
    mixValue(r.increment);
    return h;
}

}  // namespace game::scripted
