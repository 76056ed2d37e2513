// What battles pay and charge, case by case, including the numbers no honest device sends.
#include "rules/Rewards.h"

#include <gtest/gtest.h>

#include <climits>

namespace game::rewards {
namespace {

TEST(Rewards, GoldNeverGoesBelowZeroOrWraps) {
    struct Case {
        int32_t gold, amount, expected;
    };
    const Case cases[] = {
        {100, 50, 150},   {100, -100, 0},        {100, -101, 0},
        {0, -5, 0},       {INT_MAX, 1, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, -1, 0}, {-50, 20, 0},          {5, INT_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addGold(c.gold, c.amount), c.expected) << c.gold << " + " << c.amount;
}

TEST(Rewards, ExperienceOfOneScoringEvent) {
    struct Case {
        int32_t score, level, opponentLevel;
        bool doubled;
        int32_t expected;
    };
    const Case cases[] = {
        {5, 1, 3, false, 5},             // a stronger opponent: the full score
        {5, 2, 2, true, 10},             // an equal one, doubled
        {500, 4, 1, false, 1},           // a weaker one: one point whatever the size
        {500, 4, 1, true, 2},            //
        {0, 4, 1, true, 0},              // nothing for a zero score
        {INT_MAX, 1, 1, true, INT_MAX},  // doubling a huge score saturates
        {INT_MIN, 1, 1, true, INT_MIN},  //
        {-3, 1, 1, false, -3},           // taken as it comes
    };
    for (const Case& c : cases)
        EXPECT_EQ(experienceGained(c.score, c.level, c.opponentLevel, c.doubled), c.expected)
            << "score " << c.score << " level " << c.level << " vs " << c.opponentLevel;
}

TEST(Rewards, OnlineWinDoublesTheWagerPerWinUpToTheCap) {
    struct Case {
        int32_t wager, streak, expected;
    };
    const Case cases[] = {
        {100, 1, 200},    {100, 5, 3200},      {1000, 6, 50000},
        {1000, 5, 32000}, {100, 40, 50000},    {100, INT_MAX, 50000},  // no shift past the width
        {100, -1, 100},   {100, INT_MIN, 100},                         // a negative streak counts as 0
        {0, 40, 0},       {0, 3, 0},                                   // nothing staked, nothing won
        {-500, 2, 0},     {INT_MAX, 0, 50000}, {50000, 0, 50000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onlineWinGold(c.wager, c.streak), c.expected)
            << "wager " << c.wager << " streak " << c.streak;
}

TEST(Rewards, WinRewardByMode) {
    struct Case {
        BattleMode mode;
        int32_t wager, streak, bounty;
        WinReward expected;
    };
    const Case cases[] = {
        {BattleMode::SinglePlay, 1000, 3, 500, {100, 0}},
        {BattleMode::Practice, 1000, 3, 500, {500, 0}},
        {BattleMode::Practice, 1000, 3, -20, {0, 0}},
        {BattleMode::Online, 100, 1, 500, {200, 1}},
    };
    for (const Case& c : cases) {
        const WinReward got = winReward(c.mode, c.wager, c.streak, c.bounty);
        EXPECT_EQ(got.gold, c.expected.gold) << static_cast<int>(c.mode);
        EXPECT_EQ(got.gems, c.expected.gems) << static_cast<int>(c.mode);
    }
}

TEST(Rewards, FirstClearGemsOnlyForTheNextStage) {
    struct Case {
        int32_t cleared, stage, expected;
    };
    const Case cases[] = {
        {1, 2, 2},
        {0, 1, 1},
        {9, 10, 10},
        {1, 3, 0},
        {2, 2, 0},
        {5, 1, 0},
        {0, 100, 0},
        {10, 11, 0},   // no stage after the tenth scenario stage
        {99, 100, 0},  // the special stage is no scenario stage
        {INT_MAX, INT_MIN, 0},
        {INT_MAX, 5, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstClearGems(c.cleared, c.stage), c.expected)
            << c.cleared << " cleared, stage " << c.stage;
}

TEST(Rewards, LossCharges) {
    struct Case {
        const char* what;
        BattleMode mode;
        int32_t wager, gold, level, opponentLevel;
        LossCharge expected;
    };
    const Case cases[] = {
        {"single-player, enough gold", BattleMode::SinglePlay, 500, 101, 1, 0, {100, false, 1}},
        {"single-player, 100 is not enough", BattleMode::SinglePlay, 500, 100, 1, 0, {100, false, 0}},
        {"single-player, 80 gold", BattleMode::SinglePlay, 500, 80, 1, 0, {100, false, 0}},
        {"practice as single-player", BattleMode::Practice, 5000, 1000, 9, 1, {100, false, 900}},
        {"online", BattleMode::Online, 500, 5000, 1, 1, {1100, false, 3900}},
        {"online, lower-level opponent", BattleMode::Online, 500, 5000, 2, 1, {1650, true, 3350}},
        {"online, not above the charge", BattleMode::Online, 500, 1100, 1, 1, {1100, false, 0}},
        {"online, a wager of 0", BattleMode::Online, 0, 1000, 1, 1, {100, false, 900}},
        {"online, a negative wager pays nothing back",
         BattleMode::Online,
         -1000,
         1000,
         1,
         1,
         {100, false, 900}},
        {"online, a huge wager saturates", BattleMode::Online, INT_MAX, INT_MAX, 5, 1, {INT_MAX, true, 0}},
        {"online, negative gold", BattleMode::Online, 500, INT_MIN, 1, 1, {1100, false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LossCharge got = lossCharge(c.mode, c.wager, c.gold, c.level, c.opponentLevel);
        EXPECT_EQ(got.charge, c.expected.charge);
        EXPECT_EQ(got.lowLevelPenalty, c.expected.lowLevelPenalty);
        EXPECT_EQ(got.goldAfter, c.expected.goldAfter);
    }
}

TEST(Rewards, EarlyLeaveFine) {
    const std::pair<int32_t, int32_t> cases[] = {{2000, 1500}, {500, 0},     {499, 0},
                                                 {0, 0},       {INT_MIN, 0}, {INT_MAX, INT_MAX - 500}};
    for (auto [gold, expected] : cases)
        EXPECT_EQ(goldAfterEarlyLeave(gold), expected) << gold;
}

}  // namespace
}  // namespace game::rewards
