#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "rules/Ranking.h"

namespace game::ranking {
namespace {

TEST(Ranking, OrdinalsFollowEnglish) {
    struct Case {
        int32_t rank;
        const char* text;
    };
    for (const Case& c : {Case{1, "1st"},
                          {2, "2nd"},
                          {3, "3rd"},
                          {4, "4th"},
                          {11, "11th"},
                          {12, "12th"},
                          {13, "13th"},
                          {21, "21st"},
                          {22, "22nd"},
                          {23, "23rd"},
                          {101, "101st"},
                          {111, "111th"},
                          {112, "112th"},
                          {0, "999th"},
                          {-1, "999th"}})
        EXPECT_EQ(ordinal(c.rank), c.text) << c.rank;
}

TEST(Ranking, ScoresCarryLevelAndExperience) {
    EXPECT_EQ(encodeScore(12, 345), 12'000'345);
    const auto back = decodeScore(12'000'345);
    EXPECT_EQ(back.level, 12);
    EXPECT_EQ(back.experience, 345);
    EXPECT_EQ(encodeScore(5000, 0), INT_MAX) << "saturates instead of wrapping";
    EXPECT_EQ(encodeScore(-3, -7), 0);
    EXPECT_EQ(decodeScore(-1).level, 0);
}

TEST(Ranking, ShownNameStopsAtTheFirstAt) {
    EXPECT_EQ(shownName("name@example.org"), "name");
    EXPECT_EQ(shownName("Guest42"), "Guest42");
    EXPECT_EQ(shownName("@x"), "");
}

}  // namespace
}  // namespace game::ranking
