#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace hv {
namespace {

constexpr uint32_t kMaxRaw = std::numeric_limits<uint32_t>::max();

// The published first outputs of PCG32 (XSH-RR, 64-bit state) for initial state 42 and sequence 54:
// anything else here would mean devices running other builds disagree.
TEST(Random, MatchesThePublishedSequence) {
    Random r(42u, 54u);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected)
        EXPECT_EQ(r.nextU32(), e);
}

TEST(Random, SeedsDecideTheSequence) {
    auto first = [](uint64_t seed, int n) {
        Random r;
        r.seed(seed);
        std::vector<uint32_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(r.nextU32());
        return out;
    };
    EXPECT_EQ(first(7, 64), first(7, 64));
    EXPECT_NE(first(7, 8), first(8, 8));
    EXPECT_NE(first(0, 8), first(1, 8));

    // Re-seeding restarts; a saved state resumes exactly where it was taken.
    Random r(7);
    for (int i = 0; i < 10; ++i)
        r.nextU32();
    Random::State mid = r.state();
    uint32_t next = r.nextU32();
    r.seed(7);
    EXPECT_EQ(r.nextU32(), first(7, 1)[0]);
    r.setState(mid);
    EXPECT_EQ(r.nextU32(), next);
}

TEST(Random, UnitValueReachesBothEnds) {
    EXPECT_EQ(Random::unitFromBits(0), 0.0f);
    EXPECT_EQ(Random::unitFromBits(kMaxRaw), 1.0f);
    EXPECT_GT(Random::unitFromBits(1), 0.0f);
    EXPECT_NEAR(Random::unitFromBits(kMaxRaw / 2), 0.5f, 1e-6f);

    Random r(3);
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
}

TEST(Random, FloatRangeIncludesBothEndsExactly) {
    struct Case {
        float a, b;
    };
    // The first three are ends where a + (b - a) * 1 in float arithmetic misses b.
    const Case cases[] = {{-5.0f, 0.37f}, {-5.0f, -1.85f}, {-1e8f, 0.1f}, {0.7f, 0.9f},
                          {2.0f, -3.0f},  {7.0f, 7.0f},    {-1.0f, 1.0f}, {1e-3f, 1e3f}};
    const uint32_t inner[] = {1, 12345, kMaxRaw / 3, kMaxRaw / 2, kMaxRaw - 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        EXPECT_EQ(Random::rangeFromBits(0u, c.a, c.b), c.a);
        EXPECT_EQ(Random::rangeFromBits(kMaxRaw, c.a, c.b), c.b);
        float prev = Random::rangeFromBits(0u, c.a, c.b);
        for (uint32_t raw : inner) {
            float v = Random::rangeFromBits(raw, c.a, c.b);
            EXPECT_GE(v, std::min(c.a, c.b));
            EXPECT_LE(v, std::max(c.a, c.b));
            // Larger raw outputs move monotonically from a towards b.
            EXPECT_TRUE(c.a <= c.b ? v >= prev : v <= prev) << v << " after " << prev;
            prev = v;
        }
    }
}

TEST(Random, IntRangeNeverReachesTheUpperEnd) {
    struct Case {
        int32_t a, b, lowest, highest;
    };
    const Case cases[] = {
        {0, 4, 0, 3},
        {1, 5, 1, 4},
        {-3, 3, -3, 2},
        {10, 11, 10, 10},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 1},
        {5, 5, 5, 5},  // empty range: a
        {7, 2, 7, 7},  // reversed range: a
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        EXPECT_EQ(Random::rangeFromBits(0u, c.a, c.b), c.lowest);
        EXPECT_EQ(Random::rangeFromBits(kMaxRaw, c.a, c.b), c.highest);
    }

    // Small ranges, as the game rolls them (1..4 for attack choices): every value comes up, b never.
    Random r(11);
    for (auto [a, b] : std::array<std::pair<int32_t, int32_t>, 3>{{{1, 5}, {0, 2}, {-2, 1}}}) {
        std::set<int32_t> seen;
        for (int i = 0; i < 4000; ++i) {
            int32_t v = r.range(a, b);
            ASSERT_GE(v, a);
            ASSERT_LT(v, b);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(b - a));
    }
}

TEST(Random, SpherePointsAreInsideOrOnTheSphereAndSpreadEverywhere) {
    Random r(5);
    std::array<int, 8> inside{}, on{};
    auto octant = [](Vec3 p) { return (p.x > 0 ? 1 : 0) | (p.y > 0 ? 2 : 0) | (p.z > 0 ? 4 : 0); };
    double meanRadius = 0;
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        Vec3 p = r.insideUnitSphere();
        ASSERT_LE(p.sqrLength(), 1.0f);
        ++inside[octant(p)];
        meanRadius += p.length();

        Vec3 q = r.onUnitSphere();
        ASSERT_NEAR(q.length(), 1.0f, 1e-5f);
        ++on[octant(q)];
    }
    // Uniform in the ball: the mean distance from the centre is 3/4.
    EXPECT_NEAR(meanRadius / kDraws, 0.75, 0.02);
    for (int o = 0; o < 8; ++o) {
        EXPECT_GT(inside[o], kDraws / 8 / 2) << "octant " << o;
        EXPECT_GT(on[o], kDraws / 8 / 2) << "octant " << o;
    }
}

}  // namespace
}  // namespace hv
