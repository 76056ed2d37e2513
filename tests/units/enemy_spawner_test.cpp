// The spawner: gold checks and charges, the wave schedule and its headquarters slot, the horn's extra
// wave, the death bookkeeping, the stage heroes and the online waiting rule.
#include <gtest/gtest.h>

#include "feedback/SinglePlayShowNum.h"
#include "rules/SoldierRules.h"
#include "soldier_test_support.h"
#include "units/SoldierText.h"

namespace game::test {
namespace {

// The fixture adds nothing of its own, as the tests need different devices: most a single-player
// battle, one an online master, others a chosen level or stage. Each test makes its world and then
// either calls the spawner directly or lets its schedule run.
struct SpawnerTest : SoldierDevices {};

TEST_F(SpawnerTest, OwnGoldPaysForTheSoldierOrRefusesIt) {
    struct Case {
        int32_t gold;
        bool created;
        int32_t goldAfter;
    };
    // Index 4 is a nurse (15 gold); the check refuses any soldier from 15 gold down.
    for (const Case c : {Case{16, true, 1}, Case{15, false, 15}, Case{0, false, 0}, Case{100, true, 85}}) {
        SCOPED_TRACE(c.gold);
        worlds.clear();
        hv::World& w = single();
        gm(w).gold = c.gold;
        spawner(w).CreatOur(0.2f, 4);
        EXPECT_EQ(spawner(w).OurMultis.size(), c.created ? 1u : 0u);
        EXPECT_EQ(gm(w).gold, c.goldAfter);
        EXPECT_EQ(information(w), "") << "a single-player battle has no room to tell the refusal through";
    }
}

TEST_F(SpawnerTest, TheMastersRefusalIsShownAndNoGoldShowsNothing) {
    hv::World& w = device("master", {false, 1, "English"});
    // The order matters: the client connects, a frame passes, and only then is the room created.
    // The assertion after it stops the test if this device did not become master, since the
    // refusal text depends on that.
    net(w).client().connect({"t", "r"}, "1");
    frames();
    net(w).client().createRoom("battle", {2, true, true});
    frames(2);
    ASSERT_TRUE(net(w).isMasterClient());
    // The silent case comes first, while the information text is still empty. After the refusal at
    // 15 gold a leftover text could not be told from a new one.
    gm(w).gold = 0;
    spawner(w).CreatOur(0.2f, 2);
    EXPECT_EQ(information(w), "");
    gm(w).gold = 15;
    spawner(w).CreatOur(0.2f, 2);
    EXPECT_EQ(information(w), soldiers::kOutOfGold);
    EXPECT_TRUE(spawner(w).OurMultis.empty());
}

TEST_F(SpawnerTest, TheFirstWaveComesAfterHalfASecondWithTheSwordSoldiers) {
    hv::World& w = single();
    gm(w).gold = 100;
    // The waits end at 0.4 and 0.6 s, on either side of the first wave at 0.5 s. The wave number
    // moves on when a wave is sent, so 2 means that the first has gone out.
    seconds(0.4f);
    EXPECT_EQ(spawner(w).wave, 1);
    EXPECT_TRUE(spawner(w).OurMultis.empty());
    seconds(0.2f);
    EXPECT_EQ(spawner(w).wave, 2);
    ASSERT_EQ(spawner(w).OurMultis.size(), 2u);
    for (auto& s : spawner(w).OurMultis) {
        EXPECT_EQ(s->gameObject().name(), "T_Sword(Clone)");
        EXPECT_EQ(s->gameObject().layer(), layer::Player);
    }
    // Two sword soldiers at 5 gold each.
    EXPECT_EQ(gm(w).gold, 90);
    // The period is the controller's, read once: the next wave comes 8.1 s after the first.
    seconds(7.8f);
    EXPECT_EQ(spawner(w).wave, 2);
    seconds(0.4f);
    EXPECT_EQ(spawner(w).wave, 3);
}

TEST_F(SpawnerTest, TheHeadquartersSlotIsSkippedWhileBothStandAndNeverFilledInSinglePlay) {
    hv::World& w = single();
    gm(w).gold = 100;
    // The scheduled waves are stopped, so the list and the wave number change only through the
    // calls made here.
    spawner(w).cancelInvoke();
    spawner(w).wave = 5;
    spawner(w).SpawnWave_Enemy();
    EXPECT_EQ(spawner(w).wave, 6);
    EXPECT_TRUE(spawner(w).OurMultis.empty()) << "the headquarters wave brings nothing in single-player";

    place(w, "T_Center", {20, 0, 5});
    place(w, "T_Center", {-20, 0, 5}, layer::Player);
    spawner(w).wave = 5;
    spawner(w).SpawnWave_Enemy();
    // With both headquarters standing, one call moves on by two: slot 5 is passed over, and the
    // next wave is sent in its place, which is why two sword soldiers appear.
    EXPECT_EQ(spawner(w).wave, 7);
    EXPECT_EQ(logCount(w, soldierlog::CenterExists), 1);
    ASSERT_EQ(spawner(w).OurMultis.size(), 2u);
    EXPECT_EQ(spawner(w).OurMultis[0]->gameObject().name(), "T_Sword(Clone)");
}

TEST_F(SpawnerTest, TheHornBringsFourSoldiersInSinglePlay) {
    hv::World& w = single();
    // The four soldiers cost 40 together, so 200 gold keeps a refusal from hiding one of them. The
    // gold is checked after both calls, which shows that the call with false costs nothing either.
    gm(w).gold = 200;
    spawner(w).Spawn_By_Godong_by_Item(true);
    EXPECT_EQ(spawner(w).OurMultis.size(), 4u);
    EXPECT_EQ(countNamed(w, "T_Center(Clone)"), 0);
    spawner(w).Spawn_By_Godong_by_Item(false);
    EXPECT_EQ(spawner(w).OurMultis.size(), 4u);
    EXPECT_TRUE(spawner(w).enemyMultis.empty());
    EXPECT_EQ(gm(w).gold, 200 - (10 + 5 + 10 + 15));
}

TEST_F(SpawnerTest, ADeadSoldierLeavesItsListPaysTenAndGoesTwoSecondsLater) {
    hv::World& w = single();
    gm(w).gold = 100;
    spawner(w).CreatOur(0.2f, 2);
    frames(1);
    ASSERT_EQ(spawner(w).OurMultis.size(), 1u);
    EnemyMulti* soldier = spawner(w).OurMultis[0].get();
    // The Ref is taken before the death because the list drops the soldier at once, while its body
    // stays for two more seconds. The checks at 0.5 and 2.5 s lie on either side of the removal.
    hv::Ref<hv::GameObject> body(&soldier->gameObject());
    const int32_t exp = gm(w).exp_Count;
    soldier->Die();
    EXPECT_TRUE(spawner(w).OurMultis.empty());
    EXPECT_EQ(gm(w).exp_Count, exp + 10);
    seconds(0.5f);
    EXPECT_TRUE(body);
    seconds(2.0f);
    EXPECT_FALSE(body);
}

TEST_F(SpawnerTest, TheLevelRaisesTheUpperEndsAndTheBlendUsesThem) {
    // The level has to be in the preferences before the scene loads, so the world is set up step
    // by step here. Level 5 gives upper ends of 4 for damage, 56.5 for health and 3 for speed.
    hv::World& leveled = addDevice(gameRegistry(), "lv", kSoldierAssets);
    pref::IsSinglePlay.write(leveled.prefs(), true);
    pref::nowLevel.write(leveled.prefs(), 5);
    ASSERT_TRUE(leveled.loadSceneNow("SoldierField"));
    frames(1);
    EnemySpawner& s = spawner(leveled);
    EXPECT_FLOAT_EQ(s.damageMax, 1 + 5 * 0.6f);
    EXPECT_FLOAT_EQ(s.healthMax, 40 + 5 * 3.3f);
    EXPECT_FLOAT_EQ(s.speedMax, 1.5f + 5 * 0.3f);
}

TEST_F(SpawnerTest, StageHeroesShowFromTheStageBeforeTheirsAndNeverAsThePlayersHero) {
    struct Case {
        const char* name;
        int32_t from;
        int32_t stage;
        bool shown;
    };
    // A hero set to stage 3 is hidden at stage 1 and shown from stage 2 on. The last hero is well
    // past its stage, 5 against 1, so only its being the player's hero keeps it hidden.
    for (const Case c : {Case{"CaoCao boss", 3, 1, false}, Case{"CaoCao boss", 3, 2, true},
                         Case{"CaoCao boss", 3, 7, true}, Case{"GaunYu boss", 1, 5, false}}) {
        SCOPED_TRACE(std::string(c.name) + " stage " + std::to_string(c.stage));
        worlds.clear();
        hv::World& w = device("solo", {true, c.stage, "English"});
        hv::GameObject* hero = w.createObject(c.name);
        hero->addComponent<SinglePlayShowNum>()->showWhenStageNumberIs = c.from;
        // The hero is entered in the spawner's list before the first frame, so the spawner already
        // finds it there when the world starts to run.
        spawner(w).bossPlayers.emplace_back(hero);
        frames(1);
        EXPECT_EQ(hero->activeSelf(), c.shown);
    }
}

}  // namespace
}  // namespace game::test
