// The global time scale and the fixed-step accumulator: a refused scale keeps the clock as it was,
// and no frame runs an unbounded number of fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"

namespace hv::test {
namespace {

size_t countOf(const std::vector<std::string>& lines, const std::string& what) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), what));
}

TEST_F(WorldFixture, TheTimeScaleTakesFiniteValuesFromZeroToItsMaximum) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float scale;
        bool accepted;
    } cases[] = {
        {0, true},
        {0.2f, true},
        {1, true},
        {Time::kMaxTimeScale, true},
        {std::nextafter(Time::kMaxTimeScale, inf), false},
        {1e16f, false},
        {inf, false},
        {-inf, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {-0.5f, false},
        {std::numeric_limits<float>::max(), false},
    };
    for (const Case& c : cases) {
        world.setTimeScale(0.5f);
        const size_t errorsBefore = world.log().countErrors();
        EXPECT_EQ(world.setTimeScale(c.scale), c.accepted) << c.scale;
        EXPECT_EQ(world.time().timeScale, c.accepted ? c.scale : 0.5f) << c.scale;
        EXPECT_EQ(world.log().countErrors(), errorsBefore + (c.accepted ? 0 : 1)) << c.scale;
        // Whatever was asked, the clock goes on with finite numbers.
        const double before = world.time().time;
        frames(1);
        EXPECT_TRUE(std::isfinite(world.time().time)) << c.scale;
        EXPECT_GE(world.time().time, before) << c.scale;
    }
}

TEST_F(WorldFixture, ALongFastFrameRunsAtMostTheCapOfFixedSteps) {
    makeProbe("a");
    frames(1);
    take();
    ASSERT_TRUE(world.setTimeScale(Time::kMaxTimeScale));
    const uint64_t logged = world.log().written();
    // A third of a second at the highest scale: far more fixed steps are due than one frame runs.
    world.tick(Time::kMaximumDeltaTime);
    const auto lines = take();
    EXPECT_EQ(countOf(lines, "a.fixedUpdate"), static_cast<size_t>(Time::kMaxFixedStepsPerFrame));
    EXPECT_EQ(countOf(lines, "a.update"), 1u);
    EXPECT_NEAR(world.time().time, 0.02 + Time::kMaximumDeltaTime * Time::kMaxTimeScale, 1e-3);
    bool said = false;
    world.log().forEachSince(logged, [&](const LogLine& l) {
        said = said || (l.level == LogLevel::Warning && l.text.find("dropped") != std::string::npos);
    });
    EXPECT_TRUE(said) << "the dropped steps are logged";

    // The excess is dropped, not carried: an ordinary frame afterwards runs its own steps only.
    ASSERT_TRUE(world.setTimeScale(1));
    frames(1);
    EXPECT_EQ(countOf(take(), "a.fixedUpdate"), 1u);
}

TEST_F(WorldFixture, FramesWithinTheCapDropNothing) {
    makeProbe("a");
    frames(1);
    take();
    ASSERT_TRUE(world.setTimeScale(Time::kMaxTimeScale));
    const size_t warnings = world.log().lines().size();
    frames(3, 1.0f / 60);  // 1.67 s of game time a frame: 83 or 84 steps each
    const auto lines = take();
    EXPECT_NEAR(static_cast<double>(countOf(lines, "a.fixedUpdate")), 3 * (100.0 / 60) / 0.02, 1.0);
    EXPECT_EQ(world.log().lines().size(), warnings);
}

TEST_F(WorldFixture, ABadFrameLengthAdvancesNothing) {
    for (float dt :
         {std::numeric_limits<float>::quiet_NaN(), -1.0f, -std::numeric_limits<float>::infinity()}) {
        const double before = world.time().time;
        world.tick(dt);
        EXPECT_EQ(world.time().time, before) << dt;
        EXPECT_EQ(world.time().deltaTime, 0) << dt;
    }
    world.tick(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isfinite(world.time().time));
}

}  // namespace
}  // namespace hv::test
