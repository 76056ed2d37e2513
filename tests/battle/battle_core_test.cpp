// The battle controller's arithmetic: experience and levels, the recruiting gate, online rewards and
// charges, cooldowns and special counts. Each case runs on a fresh world holding one controller.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "battle/GameManager.h"
#include "data/DataManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {
namespace {

const hv::Registry& registry() {
    return gameRegistry();
}

// Each test gets its own world over its own empty data directory. The world and its stored
// preferences last for the whole test, so rows of a table share preferences even though each row
// gets a new controller; a row must therefore write each preference it depends on.
class Battle : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so two different tests of this fixture do
        // not share stored data.
        dir_ = std::filesystem::temp_directory_path() /
               ("hv-battle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that stopped before TearDown may have left data here; clearing it first keeps old
        // preferences out of the new world.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        hv::WorldConfig cfg;
        cfg.dataDir = dir_;
        cfg.echoLog = false;
        world_ = std::make_unique<hv::World>(registry(), cfg);
    }
    void TearDown() override {
        // The world is destroyed before the directory it was given, so it does not lose its data
        // directory while still alive.
        world_.reset();
        std::filesystem::remove_all(dir_);
    }
    // A controller on a fresh object; `single` sets the stored mode before it is created. A table
    // makes one per case, so the previous one is forgotten first (a second controller would
    // otherwise remove itself).
    GameManager& controller(bool single) {
        // This only clears the registered instance; the helper does not destroy the earlier
        // object, which stays in the world.
        world_->setInstance<GameManager>(nullptr);
        pref::IsSinglePlay.write(world_->prefs(), single);
        hv::GameObject* o = world_->createObject("GameManager");
        o->addComponent<DataManager>();
        return *o->addComponent<GameManager>();
    }
    std::filesystem::path dir_;
    std::unique_ptr<hv::World> world_;
};

TEST_F(Battle, RequiredLevelByStage) {
    GameManager& gm = controller(true);
    const int32_t expected[] = {0, 5, 9, 12, 15, 18, 21, 25, 28, 30};
    for (int32_t stage = 1; stage <= 10; ++stage)
        EXPECT_EQ(gm.SetRequired_Level_count(stage), expected[stage - 1]) << "stage " << stage;
    // Stages outside 1 to 10 get the same level as stage 10.
    EXPECT_EQ(gm.SetRequired_Level_count(0), 30);
    EXPECT_EQ(gm.SetRequired_Level_count(100), 30);
}

TEST_F(Battle, RecruitingGate) {
    GameManager& gm = controller(true);
    struct Case {
        int32_t level, gems, stage;
        bool pass;
    };
    // Both conditions must hold: the level from the table above and gems / 15, rounded down, at
    // least the stage. Stage 4 needs level 12 and 60 gems; at stage 10, 149 / 15 = 9 fails. Stages
    // 1 and 100 pass with nothing at all, although 100 alone would ask for level 30, so the gate
    // does not apply the two conditions there.
    const Case cases[] = {
        {12, 59, 4, false},  // 59 / 15 = 3 < 4
        {12, 60, 4, true},   {11, 60, 4, false},   {0, 0, 1, true},      {0, 0, 100, true},
        {30, 150, 10, true}, {29, 150, 10, false}, {30, 149, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gm.Can_Pass_with_This_Level_and_Gem(c.level, c.gems, c.stage), c.pass)
            << "level " << c.level << " gems " << c.gems << " stage " << c.stage;
}

TEST_F(Battle, ExperienceAndLevels) {
    struct Case {
        int32_t level, otherLevel, exp, score;
        bool doubled;
        int32_t levelAfter, expAfter;
    };
    // Level 1 ends at 200 points: 100 + 50 stays at 150, while 100 + 2 x 50 reaches it and
    // experience restarts from 0. Doubling also applies to the single point for a weaker opponent,
    // giving 10 + 2 = 12.
    const Case cases[] = {
        {1, 3, 199, 5, false, 2, 0},     // levels up and drops the excess
        {1, 1, 100, 50, false, 1, 150},  // equal levels: the full score
        {1, 1, 100, 50, true, 2, 0},     // doubled: reaches exactly 200 -> level 2
        {4, 1, 10, 500, false, 4, 11},   // a weaker opponent: one point whatever the size
        {4, 1, 10, 500, true, 4, 12},   {4, 1, 10, 0, false, 4, 10},  // a zero score adds nothing
        {3, 1, 1799, 40, false, 4, 0},
    };
    for (const Case& c : cases) {
        GameManager& gm = controller(true);
        gm.level_Count = c.level;
        gm.other_Level = c.otherLevel;
        gm.exp_Count = c.exp;
        // The gift box is the switch that doubles the gain.
        gm.gameData.ishavingGiftBox = c.doubled;
        gm.AddScore(c.score);
        EXPECT_EQ(gm.level_Count, c.levelAfter) << "level " << c.level << " exp " << c.exp << " +" << c.score;
        EXPECT_EQ(gm.exp_Count, c.expAfter) << "level " << c.level << " exp " << c.exp << " +" << c.score;
    }
}

TEST_F(Battle, NoExperienceAfterTheEnd) {
    GameManager& gm = controller(true);
    gm.setIsGameOver(true);
    gm.AddScore(10);
    EXPECT_EQ(gm.exp_Count, 0);
}

TEST_F(Battle, OnlineWinPaysTheWagerDoubledPerStreak) {
    struct Case {
        int32_t bet, streakBefore, paid;
    };
    // The payment is the bet times 2 to the power of the new streak, limited to 50000: 100 x 2^5 =
    // 3200, but 1000 x 2^6 = 64000 is cut to 50000. With a streak of 40 the plain product would
    // not fit in 32 bits, so the limit has to hold without the value wrapping.
    const Case cases[] = {{100, 0, 200}, {100, 4, 3200}, {1000, 5, 50000}, {100, 40, 50000}};
    for (const Case& c : cases) {
        GameManager& gm = controller(false);
        // Written after the controller exists and still counted, so the wager is read at payment
        // time, not at creation.
        pref::Bet_Money_Settings.write(world_->prefs(), c.bet);
        gm.gold = 0;
        gm.myoungsung = 0;
        gm.win_score = c.streakBefore;
        gm.setIsGameOver(true);
        gm.Win_PopUP();
        EXPECT_EQ(gm.gold, c.paid) << "bet " << c.bet << " streak " << c.streakBefore;
        EXPECT_EQ(gm.win_score, c.streakBefore + 1);
        EXPECT_EQ(gm.myoungsung, 1);
        // A repeated call for the same battle must leave the gold as it is.
        gm.Win_PopUP();
        EXPECT_EQ(gm.gold, c.paid) << "paid twice";
    }
}

TEST_F(Battle, LossCharges) {
    struct Case {
        bool single;
        int32_t bet, gold, level, otherLevel, goldAfter;
    };
    // Single play costs a flat 100 whatever the bet, and gold stops at 0: 80 leaves 0, not -20.
    // Online, the higher-level loser pays 1100 x 1.5 = 1650, so 5000 becomes 3350.
    const Case cases[] = {
        {true, 500, 80, 1, 0, 0},       {true, 500, 101, 1, 0, 1},
        {true, 500, 100, 1, 0, 0},      {false, 500, 5000, 1, 1, 3900},  // 2 x 500 + 100
        {false, 500, 5000, 2, 1, 3350},                                  // against a lower level: x 1.5
        {false, 500, 1100, 1, 1, 0},                                     // not above the charge: all gold
    };
    for (const Case& c : cases) {
        GameManager& gm = controller(c.single);
        pref::Bet_Money_Settings.write(world_->prefs(), c.bet);
        gm.gold = c.gold;
        gm.level_Count = c.level;
        gm.other_Level_Client = c.otherLevel;
        gm.Lose_PopUP();
        EXPECT_EQ(gm.gold, c.goldAfter) << (c.single ? "single" : "online") << " gold " << c.gold;
    }
}

TEST_F(Battle, CooldownsAndSpecials) {
    struct Case {
        float level;
        bool timer, clover;
        float power, pilsal;
        int32_t specials;
    };
    // Without a commander the intervals are the defaults (2 s and 3 s) and the base count is 0.
    const Case cases[] = {
        {4, false, false, 6.9f, 17.8f, 1},  {5, false, false, 6.9f, 17.8f, 2},
        {10, false, false, 6.9f, 17.8f, 3}, {20, false, false, 6.9f, 17.8f, 4},
        {19, false, true, 6.9f, 17.8f, 5},  {1, true, false, 5.52f, 14.24f, 1},
    };
    for (const Case& c : cases) {
        GameManager& gm = controller(true);
        gm.gameData.ishavingTimer = c.timer;
        gm.gameData.ishavingClover = c.clover;
        gm.CalculatorByLevel(c.level, false);
        EXPECT_NEAR(gm.maxPowerCoolTime, c.power, 1e-4) << "level " << c.level;
        EXPECT_NEAR(gm.maxPilsalCoolTime, c.pilsal, 1e-4) << "level " << c.level;
        EXPECT_EQ(gm.remainPilsalCount, c.specials) << "level " << c.level;
    }
}

TEST_F(Battle, SaveWritesTheStoredHeroOnly) {
    GameManager& gm = controller(true);
    gm.level_Count = 7;
    gm.exp_Count = 42;
    gm.gold = 1234;
    // Set after the controller was created, so SaveData picks the hero's fields from the name
    // stored at the moment of saving.
    pref::Selected_PlayerCharacter_Name.write(world_->prefs(), "SuSu");
    gm.SaveData();
    EXPECT_EQ(gm.gameData.level_count_SuSu, 7);
    EXPECT_EQ(gm.gameData.expPoint_SuSu, 42);
    EXPECT_EQ(gm.gameData.gold, 1234);
    const GameData fresh;
    // A name that matches no hero sends level 9 nowhere: SuSu keeps the 7 saved before, and GaunYu
    // still has the default of a new GameData.
    pref::Selected_PlayerCharacter_Name.write(world_->prefs(), "Nobody");
    gm.level_Count = 9;
    gm.SaveData();
    EXPECT_EQ(gm.gameData.level_count_SuSu, 7);
    EXPECT_EQ(gm.gameData.level_count_GaunYu, fresh.level_count_GaunYu);
}

}  // namespace
}  // namespace game
