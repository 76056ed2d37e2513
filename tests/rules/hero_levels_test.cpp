#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rules/HeroLevels.h"

namespace game::levels {
namespace {

struct LevelCase {
    int32_t level;
    int32_t expected;
};

TEST(LobbyDisplay, DamageGrowsTenPercentAndTwoPerLevel) {
    const LevelCase cases[] = {{1, 10}, {2, 13}, {5, 22}, {10, 37}, {20, 67}};
    for (const auto& c : cases)
        EXPECT_EQ(lobbyDamage(10, c.level), c.expected) << "level " << c.level;
}

TEST(LobbyDisplay, HealthInSinglePrecisionOrder) {
    const LevelCase cases[] = {{1, 250}, {2, 303}, {5, 474}, {10, 799}, {20, 1599}};
    for (const auto& c : cases)
        EXPECT_EQ(lobbyHealth(100, c.level), c.expected) << "level " << c.level;
}

TEST(LobbyDisplay, HealthIsTruncatedNotRounded) {
    // h = 3 at level 2: 4.5 + 4 - 1 + 1.5 x 3 = 12 exactly; h = 1 at level 2: 1.5 + 4 - 1 + 1.5 = 6;
    // h = 1 at level 1: 1.5 + 1 - 1 + 1 = 2.5 -> 2.
    EXPECT_EQ(lobbyHealth(1, 1), 2);
    EXPECT_EQ(lobbyHealth(1, 2), 6);
    EXPECT_EQ(lobbyHealth(3, 2), 12);
}

TEST(LobbyDisplay, SpecialCountAddsOnePerFiveLevels) {
    const LevelCase cases[] = {{1, 3}, {4, 3}, {5, 4}, {9, 4}, {10, 5}, {14, 5}, {15, 6}, {20, 7}, {0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(lobbySpecialCount(3, c.level), c.expected) << "level " << c.level;
}

TEST(LobbyDisplay, CapacityBonusAtEveryMultipleOfFive) {
    // Multiples of five are where a single-precision product could fall just short of the integer.
    for (int32_t level = 0; level <= 500; ++level)
        ASSERT_EQ(capacityBonus(level), level / 5) << "level " << level;
}

TEST(LobbyDisplay, SpeedGrowsTwoPercentPerLevelShownTimesFive) {
    EXPECT_EQ(lobbySpeed(3.5f, 1), 17);
    EXPECT_EQ(lobbySpeed(3.5f, 10), 20);
    EXPECT_FLOAT_EQ(lobbySpeedValue(3.5f, 1), 3.5f);
    EXPECT_NEAR(lobbySpeedValue(3.5f, 10), 3.5 * std::pow(1.02, 9), 1e-4);
}

TEST(LobbyDisplay, SpeedBelowLevelOneIsBaseOverGrowth) {
    EXPECT_FLOAT_EQ(lobbySpeedValue(3.5f, 0), 3.5f / 1.02f);
    EXPECT_FLOAT_EQ(lobbySpeedValue(3.5f, -3), 3.5f / 1.02f);
}

TEST(BattleLevels, DamageAndHealthMatchTheLobbyFormulas) {
    EXPECT_FLOAT_EQ(levelDamage(25, 1), 25);
    EXPECT_NEAR(levelDamage(25, 3), 25 * 1.2 + 4, 1e-4);
    EXPECT_FLOAT_EQ(levelHealth(50, 1), 125);
    EXPECT_NEAR(levelHealth(50, 4), 75 + 16 - 1 + 2.5 * 50, 1e-3);
}

TEST(BattleLevels, SpecialCountByLevelBandAndClover) {
    struct Case {
        int32_t level;
        bool clover;
        int32_t expected;
    };
    const Case cases[] = {{1, false, 4},  {4, false, 4},  {5, false, 5},  {9, false, 5},
                          {10, false, 6}, {19, false, 6}, {20, false, 7}, {50, false, 7},
                          {20, true, 9},  {1, true, 6},   {0, false, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(battleSpecialCount(3, c.level, c.clover), c.expected)
            << "level " << c.level << (c.clover ? " with clover" : "");
}

TEST(BattleLevels, SpeedGrowsHalfAPercentPerLevel) {
    EXPECT_NEAR(battleSpeed(3.5f, 1), 3.85035f, 1e-4);
    EXPECT_NEAR(battleSpeed(3.5f, 10), 4.0304f, 1e-4);
    // Below level 1 the per-level growth never runs, and the division still does.
    EXPECT_FLOAT_EQ(battleSpeed(3.5f, 0), 3.5f * 1.1f / 1.005f);
}

TEST(Truncation, TowardZeroAndSaturating) {
    EXPECT_EQ(truncate(2.999f), 2);
    EXPECT_EQ(truncate(-2.999f), -2);
    EXPECT_EQ(truncate(1e20f), INT32_MAX);
    EXPECT_EQ(truncate(-1e20f), INT32_MIN);
    EXPECT_EQ(truncate(std::nanf("")), 0);
}

TEST(StageRequirement, LevelTableWithFallback) {
    const int32_t expected[] = {0, 5, 9, 12, 15, 18, 21, 25, 28, 30};
    for (int32_t stage = 1; stage <= 10; ++stage)
        EXPECT_EQ(requiredLevelForStage(stage), expected[stage - 1]) << "stage " << stage;
    EXPECT_EQ(requiredLevelForStage(0), 30);
    EXPECT_EQ(requiredLevelForStage(11), 30);
    EXPECT_EQ(requiredLevelForStage(100), 30);
}

}  // namespace
}  // namespace game::levels
