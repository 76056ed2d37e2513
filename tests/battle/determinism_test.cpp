// A scripted battle with a fixed seed, run twice, must end in the same state to the last bit:
// ordering or floating-point drift that would make two devices disagree shows up here. The same
// battle in a room of two devices must leave the guest with the master's health and counters.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "battle/GameManager.h"
#include "data/PrefKeys.h"
#include "game/GameProduct.h"
#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/TestSupport.h"
#include "platform/input/Joystick.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkView.h"
#include "rules/GameNames.h"
#include "support/Devices.h"
#include "support/ScriptedBattle.h"
#include "units/EnemyMulti.h"
#include "units/EnemySpawner.h"
#include "units/LivingEntity.h"

namespace game {
namespace {

// FNV-1a over the bits of every object's pose and every living thing's health, in creation order.
uint64_t hashWorld(hv::World& w) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    w.forEachSceneObject([&](hv::GameObject& o) {
        hv::Vec3 p = o.position();
        hv::Quat q = o.rotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        mix(o.name().data(), o.name().size());
        if (auto* life = o.getComponent<LivingEntity>()) {
            float health = life->health();
            mix(&health, sizeof health);
        }
    });
    const float t = static_cast<float>(w.time().time);
    mix(&t, sizeof t);
    return h;
}

// A single-player battle of one stage with one hero, its saves in a folder of its own.
struct StageBattle {
    hv::test::TempFolder folder;
    std::unique_ptr<hv::World> world;

    StageBattle(uint64_t seed, int32_t stage, const char* hero) {
        hv::WorldConfig c = hv::test::quietConfig();
        c.assetsDir = HALVICOR_SOURCE_DIR "/assets";
        c.dataDir = folder.path();
        c.seed = seed;
        world = std::make_unique<hv::World>(gameRegistry(), c);
        hv::attachPlatformSystems(*world);
        pref::IsSinglePlay.write(world->prefs(), true);
        pref::PlayingStageNo.write(world->prefs(), stage);
        pref::Selected_PlayerCharacter_Name.write(world->prefs(), hero);
        EXPECT_TRUE(world->loadSceneNow("battlefield_Stage" + std::to_string(stage)));
    }
};

uint64_t runBattle(uint64_t seed) {
    StageBattle battle(seed, 3, "ZhoWoon");
    hv::World& w = *battle.world;
    auto* stick =
        w.findWithTag("Joystick") ? w.findWithTag("Joystick")->getComponent<hv::Joystick>() : nullptr;
    EXPECT_NE(stick, nullptr);
    for (int frame = 0; frame < 600; ++frame) {
        if (stick) stick->setAxes(std::sin(frame * 0.05f), std::cos(frame * 0.031f));
        if (auto gm = GameManager::instance(w); gm && frame % 97 == 10) gm->Push_A_Btn();
        if (auto gm = GameManager::instance(w); gm && frame == 200) gm->Push_B_Btn();
        w.tick(1.0f / 60);
    }
    return hashWorld(w);
}

TEST(Determinism, TheSameBattleWithTheSameSeedEndsTheSame) {
    const uint64_t first = runBattle(42);
    EXPECT_EQ(runBattle(42), first);
    EXPECT_NE(runBattle(43), first) << "the seed reaches the battle (the commander's spawn point)";
}

// The scripted battle of the battle benchmark, smaller and shorter: every kind of soldier on both
// sides, the spawner's waves and the commander's timetable.
struct ArmiesRun {
    uint64_t hash = 0;
    scripted::Tally tally;
    int32_t goldSpent = 0;  // the falls of the commander's gold, summed frame by frame
};

ArmiesRun runArmies(uint64_t seed, int soldiers, int frames) {
    StageBattle battle(seed, 1, "GaunYu");
    hv::World& w = *battle.world;
    EXPECT_EQ(scripted::placeArmies(w, soldiers), soldiers);
    ArmiesRun run;
    int32_t lastGold = GameManager::instance(w) ? GameManager::instance(w)->gold : 0;
    for (int frame = 0; frame < frames; ++frame) {
        scripted::commanderFrame(w, frame);
        w.tick(1.0f / 60);
        run.tally.look(w);
        if (auto gm = GameManager::instance(w)) {
            if (gm->gold < lastGold) run.goldSpent += lastGold - gm->gold;
            lastGold = gm->gold;
        }
    }
    run.hash = scripted::hashBattle(w);
    return run;
}

TEST(Determinism, TheSameBattleOfTwoArmiesEndsTheSameOnEveryRun) {
    constexpr int kSoldiers = 100;
    constexpr int kFrames = 1800;
    const ArmiesRun first = runArmies(7, kSoldiers, kFrames);
    const ArmiesRun second = runArmies(7, kSoldiers, kFrames);
    EXPECT_EQ(second.hash, first.hash);
    EXPECT_EQ(second.tally.deaths, first.tally.deaths);
    EXPECT_EQ(second.tally.arrowsSeen, first.tally.arrowsSeen);
    EXPECT_EQ(second.goldSpent, first.goldSpent);
    // The battle happened: without deaths, arrows or purchases the hash would prove little.
    EXPECT_GE(first.tally.deaths, 3);
    EXPECT_GT(first.tally.arrowsSeen, 20);
    EXPECT_GT(first.goldSpent, 0);
    EXPECT_GT(first.tally.alliesAlive + first.tally.enemiesAlive, 0) << "the battle is still going";
}

// The battle online: the master's spawner brings both armies into a room of two devices, and the
// guest, which decides nothing, must agree on every health and counter once the last messages have
// arrived.
struct OnlineArmies : hv::test::Devices {
    hv::World& battleDevice(const std::string& name) {
        hv::World& w = addDevice(gameRegistry(), name, HALVICOR_SOURCE_DIR "/assets", gameProduct());
        pref::IsSinglePlay.write(w.prefs(), false);
        pref::Selected_PlayerCharacter_Name.write(w.prefs(),
                                                  std::string(name == "master" ? "GaunYu" : "ZhoWoon"));
        return w;
    }
    static GameManager& gm(hv::World& w) { return *GameManager::instance(w); }
    static EnemySpawner& spawner(hv::World& w) { return *w.findObjectOfType<EnemySpawner>(); }
    // Health and maximum of every networked living thing of `w`, by view id.
    static std::map<int32_t, std::pair<float, float>> lives(hv::World& w) {
        std::map<int32_t, std::pair<float, float>> out;
        w.forEachSceneObject([&](hv::GameObject& o) {
            auto* view = o.getComponent<hv::NetworkView>();
            auto* life = o.getComponent<LivingEntity>();
            if (view && life && o.activeInHierarchy())
                out[view->viewId] = {life->health(), life->startingHealth};
        });
        return out;
    }
};

TEST_F(OnlineArmies, TheGuestAgreesWithTheMasterOnEveryHealthAndCounter) {
    hv::World& master = battleDevice("master");
    hv::World& guest = battleDevice("guest");
    joinRoom(master, guest);
    ASSERT_TRUE(master.loadSceneNow(scene::Online));
    ASSERT_TRUE(guest.loadSceneNow(scene::Online));
    frames(90);  // the controllers see both commanders
    ASSERT_TRUE(gm(master).isAllPlayerHere);
    ASSERT_FALSE(gm(master).isExcercisePlay);
    gm(master).gold = 3000;
    gm(guest).gold = 3000;
    // The commanders stand near the middle, so that their armies meet there.
    for (hv::World* w : {&master, &guest})
        if (hv::GameObject* hero = gm(*w).playerCharacter.get())
            hero->setPosition({w == &master ? -4.0f : 4.0f, 0, 0});
    frames(30);  // the guest's gold reaches the master
    // Both armies, every kind the spawner makes, on top of its waves, brought out near the middle so
    // that they meet at once.
    for (size_t side = 0; side < 2; ++side)
        if (hv::GameObject* point = spawner(master).spawnPoints[side].get())
            point->setPosition({side == 0 ? -7.0f : 7.0f, 0, 0});
    const int32_t kinds[] = {0, 2, 3, 4};  // hammer, sword, archer, nurse
    for (int i = 0; i < 40; ++i) {
        spawner(master).CreatOur(0.2f, kinds[i % 4]);
        spawner(master).CreatEnemy(0.2f, kinds[i % 4]);
    }
    const int32_t masterGoldAtStart = gm(master).gold;
    int deaths = 0;
    std::map<int32_t, std::pair<float, float>> before = lives(master);
    for (int frame = 0; frame < 1200; ++frame) {
        // The buttons only: each commander stays where its army gathers.
        if (frame % 30 == 7) gm(master).Push_A_Btn();
        if (frame % 30 == 22) gm(guest).Push_A_Btn();
        if (frame % 300 == 61) gm(master).Push_B_Btn();
        frames(1);
        if (frame % 60 == 0) {
            std::map<int32_t, std::pair<float, float>> now = lives(master);
            for (auto& [id, life] : before)
                if (!now.count(id) || now[id].first <= 0) ++deaths;
            std::erase_if(now, [](const auto& e) { return e.second.first <= 0; });
            before = std::move(now);
        }
    }
    // Nothing more happens; the last calls and streams arrive.
    for (hv::World* w : {&master, &guest})
        w->setTimeScale(0);
    frames(60);
    EXPECT_GT(deaths, 5) << "soldiers fought and fell";
    EXPECT_LT(gm(master).gold, masterGoldAtStart + 1000) << "the master paid for its soldiers";

    const auto onMaster = lives(master);
    const auto onGuest = lives(guest);
    EXPECT_GT(onMaster.size(), 10u);
    EXPECT_EQ(onGuest.size(), onMaster.size());
    for (const auto& [id, life] : onMaster) {
        SCOPED_TRACE("view " + std::to_string(id));
        auto there = onGuest.find(id);
        ASSERT_NE(there, onGuest.end());
        EXPECT_EQ(there->second.first, life.first);
        EXPECT_EQ(there->second.second, life.second);
    }
    EXPECT_EQ(gm(guest).other_Gold_Master, gm(master).gold);
    EXPECT_EQ(gm(master).other_Gold_Client, gm(guest).gold);
    EXPECT_EQ(gm(guest).other_Level_Master, gm(master).level_Count);
    EXPECT_EQ(gm(guest).other_Level, gm(master).level_Count);
    EXPECT_EQ(gm(guest).nowReturnSoldierTime, gm(master).nowReturnSoldierTime);
    EXPECT_EQ(gm(guest).isGameOver(), gm(master).isGameOver());
}

}  // namespace
}  // namespace game
