/*
 * Walks agents over a small flat mesh and checks where they come to rest, how fast they move and
 * turn, and how they hold, pass each other, warp and detach. Most tests add an agent, give it a
 * destination, advance the crowd in sixtieth-of-a-second frames and compare the positions and
 * velocities shown after each frame. The mesh is built once and shared read-only, while each test
 * makes its own NavCrowd, so no agent state passes from one test to another. Waiting is bounded by
 * simulated seconds, so an agent that never arrives fails the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/nav/NavCrowd.h"
#include "platform/nav_test_field.h"

namespace hv {
namespace {

constexpr float kDt = 1.0f / 60.0f;
// Read from the default settings, so the tolerances built on it follow the crowd's real step
// length if that default changes.
const float kStep = NavCrowdSettings{}.stepSeconds;

// Height is left out because the mesh surface may lie a little off y = 0, which would otherwise
// count as a miss.
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
float flatSpeed(Vec3 v) {
    return std::hypot(v.x, v.z);
}

// A 60 x 60 m field with one 4 x 4 m block whose near face is at z = 18.
class NavCrowdTest : public ::testing::Test {
protected:
    // Building the mesh once per suite is enough because the tests only read it. SetUp then fails
    // each test cleanly if the build gave nothing, before a null mesh reaches a crowd.
    static void SetUpTestSuite() { field_ = test::flatField(30.0f, {kBlock}); }
    static void TearDownTestSuite() { field_.reset(); }

    void SetUp() override { ASSERT_TRUE(field_); }

    // Steps until `done` holds; the seconds it took, or -1 when `seconds` ran out first.
    template <class F>
    static float runUntil(NavCrowd& crowd, F done, float seconds) {
        // The condition is tested before each step, so one that already holds returns 0 at once.
        // An agent that has not set off yet can also count as resting, so most callers add a
        // condition that it has moved.
        for (float t = 0; t < seconds; t += kDt) {
            if (done()) return t;
            crowd.update(kDt);
        }
        // One last look after the final step: a condition met exactly there counts as success and
        // gives the full time.
        return done() ? seconds : -1.0f;
    }
    static void run(NavCrowd& crowd, float seconds) {
        for (float t = 0; t < seconds; t += kDt)
            crowd.update(kDt);
    }
    static bool resting(const NavCrowd& crowd, NavAgentId id) {
        // The comparison with zero is exact: an agent creeping at any speed is not at rest. A
        // pending path also rules it out, because the agent may be standing only until its route
        // is known.
        return crowd.velocity(id) == Vec3::zero() && !crowd.pathPending(id);
    }

    // Centre z = 20 and depth 4 give the faces z = 18 and z = 22; in x the block reaches from -2
    // to 2.
    static constexpr NavBox kBlock{{0, 1, 20}, {}, {4, 2, 4}};
    static inline std::shared_ptr<const NavMesh> field_;
};

TEST_F(NavCrowdTest, ArrivesAtItsStoppingDistanceAndHoldsStill) {
    struct Case {
        float stoppingDistance;
        bool braking;
    };
    for (Case c : {Case{0, true}, Case{0, false}, Case{1, true}, Case{3, true}, Case{3, false}}) {
        SCOPED_TRACE("stopping distance " + std::to_string(c.stoppingDistance) +
                     (c.braking ? " braking" : ""));
        NavCrowd crowd(field_);
        NavAgentParams params;
        params.stoppingDistance = c.stoppingDistance;
        params.autoBraking = c.braking;
        NavAgentId id = crowd.add({-15, 0, 0}, params).id;
        const Vec3 goal{10, 0, 0};
        ASSERT_TRUE(crowd.setDestination(id, goal));
        // The path is pending as soon as the destination is accepted, before any update, so a
        // caller never sees a gap in which the agent looks finished.
        EXPECT_TRUE(crowd.pathPending(id));

        // 25 m at 3.5 m/s plus speeding up and braking: no crawling over the last metre.
        float took = runUntil(
            crowd, [&] { return crowd.position(id).x > -14 && resting(crowd, id); }, 20);
        ASSERT_GE(took, 0) << "never came to rest";
        // With a speed of 3.5 this allows 25 / 3.5 + 1.5, about 8.6 s. The allowance covers the
        // whole 25 m even when a stopping distance makes the walk shorter.
        EXPECT_LT(took, 25.0f / params.speed + 1.5f);
        float left = flatDistance(crowd.position(id), goal);
        // Without braking it stops up to one crowd step's walk early rather than overshoot.
        EXPECT_NEAR(left, c.stoppingDistance, c.braking ? 0.05f : params.speed * kStep + 0.01f);
        // The remaining distance is measured to the goal itself, not to the edge of the stopping
        // distance: an agent resting 3 m short reports about 3, not 0.
        EXPECT_NEAR(crowd.remainingDistance(id), left, 0.05f);

        const Vec3 rest = crowd.position(id);
        // Three seconds of frames with exact equality, so that even a tiny drift towards the goal
        // or back from it fails.
        for (int i = 0; i < 180; ++i) {
            crowd.update(kDt);
            ASSERT_EQ(crowd.position(id), rest) << "drifted after " << i << " steps";
            ASSERT_EQ(crowd.velocity(id), Vec3::zero());
        }
    }
}

TEST_F(NavCrowdTest, HeldAgentDoesNotBudgeWhileAnotherPushesPast) {
    enum class Hold { Stopped, Arrived, Idle };
    struct Case {
        const char* name;
        Hold hold;
        bool pusherAvoids;
    };
    const std::vector<Case> cases = {
        {"stopped mid-walk, pusher barges", Hold::Stopped, false},
        {"stopped mid-walk, pusher steers", Hold::Stopped, true},
        {"arrived, pusher barges", Hold::Arrived, false},
        {"idle, pusher barges", Hold::Idle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavCrowd crowd(field_);
        NavAgentId holder;
        if (c.hold == Hold::Idle) {
            holder = crowd.add({0, 0, 0}).id;
            // The idle agent never gets a destination; one frame lets the crowd take it in before
            // its position is recorded.
            crowd.update(kDt);
        } else {
            holder = crowd.add({0, 0, -3}).id;
            // The arrived case walks 3 m to its goal and rests there. The stopped one is sent 13 m
            // away, so half a second later it is still under way.
            ASSERT_TRUE(crowd.setDestination(holder, {0, 0, c.hold == Hold::Arrived ? 0.0f : 10.0f}));
            if (c.hold == Hold::Stopped) {
                run(crowd, 0.5f);
                ASSERT_GT(flatSpeed(crowd.velocity(holder)), 1.0f) << "should be walking before the stop";
                const Vec3 before = crowd.position(holder);
                crowd.setStopped(holder, true);
                run(crowd, 0.1f);
                // Shown positions trail the crowd by at most a step: it stops within that, no sliding.
                EXPECT_LT(flatDistance(crowd.position(holder), before), 3.5f * kStep + 1e-3f);
            } else {
                ASSERT_GE(runUntil(
                              crowd, [&] { return resting(crowd, holder); }, 10),
                          0);
            }
        }
        EXPECT_EQ(crowd.velocity(holder), Vec3::zero());
        const Vec3 hold = crowd.position(holder);

        NavAgentParams pusherParams;
        pusherParams.avoidance = c.pusherAvoids;
        NavAgentId pusher = crowd.add({hold.x - 8, 0, hold.z + 0.2f}, pusherParams).id;
        // The pusher's straight line runs 0.2 m beside the holder's centre, far inside their
        // combined radii, so it cannot get past without going round or pushing.
        ASSERT_TRUE(crowd.setDestination(pusher, {hold.x + 8, 0, hold.z + 0.2f}));
        float closest = 1e9f;
        for (int i = 0; i < 60 * 12 && crowd.position(pusher).x < hold.x + 7; ++i) {
            crowd.update(kDt);
            // The holder is compared exactly in each frame, so being shoved aside and sliding back
            // later would be caught too.
            ASSERT_EQ(crowd.position(holder), hold) << "shoved at step " << i;
            ASSERT_EQ(crowd.velocity(holder), Vec3::zero());
            closest = std::min(closest, flatDistance(crowd.position(pusher), hold));
        }
        // The loop also ends after 12 s, so this tells a pusher that got past from one that was
        // stuck. The next check makes sure it came near enough for the holding to mean something.
        EXPECT_GT(crowd.position(pusher).x, hold.x + 7) << "the pusher should get past";
        EXPECT_LT(closest, 2.0f) << "the pusher should have come close";
    }
}

TEST_F(NavCrowdTest, StoppingKeepsTheDestinationAndResumingWalksOn) {
    NavCrowd crowd(field_);
    NavAgentId id = crowd.add({-10, 0, 5}).id;
    ASSERT_TRUE(crowd.setDestination(id, {10, 0, 5}));
    run(crowd, 1.0f);
    crowd.setStopped(id, true);
    EXPECT_TRUE(crowd.isStopped(id));
    // The first second lets the agent settle after the stop; the position is taken then and must
    // be unchanged after another.
    run(crowd, 1.0f);
    const Vec3 held = crowd.position(id);
    run(crowd, 1.0f);
    EXPECT_EQ(crowd.position(id), held);
    EXPECT_TRUE(crowd.hasDestination(id));
    // A stopped agent still answers for its route: the distance left is measured from where it
    // stands.
    EXPECT_NEAR(crowd.remainingDistance(id), flatDistance(held, {10, 0, 5}), 0.05f);

    // Stopping and resuming within one frame, as a unit re-targeting itself does, costs no time.
    crowd.setStopped(id, false);
    run(crowd, 0.5f);
    const float speed = flatSpeed(crowd.velocity(id));
    crowd.setStopped(id, true);
    crowd.setStopped(id, false);
    crowd.update(kDt);
    // No update ran between the stop and the release, so the agent must keep at least nine tenths
    // of its speed after the next frame instead of starting from standing.
    EXPECT_GT(flatSpeed(crowd.velocity(id)), speed * 0.9f);
    ASSERT_GE(runUntil(
                  crowd, [&] { return resting(crowd, id); }, 15),
              0);
    EXPECT_LT(flatDistance(crowd.position(id), {10, 0, 5}), 0.1f);
}

// The crowd steers in steps longer than a frame, but stops and let-goes count frame by frame: a unit
// stopped (or left without a destination) between two steps stands from that frame where it was
// shown, whatever the crowd planned for it, and walks on when let go again.
TEST_F(NavCrowdTest, StoppedBetweenStepsStandsFromThatFrame) {
    enum class How { Stopped, PathReset };
    struct Case {
        const char* name;
        float stepSeconds;
        int framesIn;  // frames walked before it is held
        How how;
    };
    const std::vector<Case> cases = {
        {"stopped one frame after a step, 10 Hz", 1.0f / 10, 61, How::Stopped},
        {"stopped in the middle of a step, 10 Hz", 1.0f / 10, 63, How::Stopped},
        {"stopped just before a step, 10 Hz", 1.0f / 10, 65, How::Stopped},
        {"stopped between steps, 20 Hz", 1.0f / 20, 61, How::Stopped},
        {"path reset between steps, 10 Hz", 1.0f / 10, 64, How::PathReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavCrowdSettings settings;
        settings.stepSeconds = c.stepSeconds;
        NavCrowd crowd(field_, settings);
        NavAgentId id = crowd.add({-15, 0, -12}).id;
        const Vec3 goal{15, 0, -12};
        ASSERT_TRUE(crowd.setDestination(id, goal));
        for (int i = 0; i < c.framesIn; ++i)
            crowd.update(kDt);
        ASSERT_GT(flatSpeed(crowd.velocity(id)), 1.0f) << "should be walking before it is held";
        const Vec3 shown = crowd.position(id);
        if (c.how == How::Stopped)
            crowd.setStopped(id, true);
        else
            crowd.resetPath(id);
        // Thirty frames span five steps at 10 Hz, so movement planned before the hold, or by a
        // later step, would show up here.
        for (int i = 0; i < 30; ++i) {
            crowd.update(kDt);
            ASSERT_EQ(crowd.position(id), shown) << "moved " << i << " frames after it was held";
            ASSERT_EQ(crowd.velocity(id), Vec3::zero());
        }
        // A stopped agent keeps its destination and only needs releasing. A path reset drops it,
        // so that case has to be given the goal again.
        if (c.how == How::Stopped)
            crowd.setStopped(id, false);
        else
            ASSERT_TRUE(crowd.setDestination(id, goal));
        ASSERT_GE(runUntil(
                      crowd, [&] { return crowd.position(id).x > shown.x + 1 && resting(crowd, id); }, 15),
                  0);
        EXPECT_LT(flatDistance(crowd.position(id), goal), 0.1f);
    }
}

// A unit held still every frame but let go for one frame in fifteen (as soldiers are while a panel
// pauses the battle and their path update lets them go once every 0.25 s) creeps at the same pace
// whatever the crowd's rate and whichever frame of a step it is let go on. A let-go that fell
// between two steps used to be lost, so that at some rates and phases the unit never moved at all,
// while at others a one-frame let-go walked it for a whole step.
TEST_F(NavCrowdTest, LetGoForSingleFramesCreepsAtOnePaceAtEveryRateAndPhase) {
    auto creep = [&](float stepSeconds, int phase) {
        NavCrowdSettings settings;
        settings.stepSeconds = stepSeconds;
        NavCrowd crowd(field_, settings);
        NavAgentId id = crowd.add({-15, 0, 12}).id;
        crowd.setStopped(id, true);
        crowd.setDestination(id, {15, 0, 12});
        for (int frame = 0; frame < 60 * 10; ++frame) {
            // Released on one frame in fifteen, which makes 40 releases in the 600 frames. The
            // phase decides which frame of a crowd step they fall on: at 20 Hz a step is 3 frames
            // and 15 is a multiple of 3, so it is the same one each time; at 10 Hz, phase 0
            // alternates between offsets 0 and 3.
            crowd.setStopped(id, frame % 15 != phase);
            crowd.update(kDt);
        }
        return flatDistance(crowd.position(id), {-15, 0, 12});
    };
    // With a step as long as a frame no release can fall between steps. This walk has to be above
    // zero for the comparison to make sense, and it is printed beside the others when one fails.
    const float everyFrame = creep(kDt, 0);
    ASSERT_GT(everyFrame, 0.0f);
    for (float stepSeconds : {1.0f / 30, 1.0f / 20, 1.0f / 10}) {
        float least = 1e9f, most = 0;
        // Six phases cover each frame of the longest step tried, 1/10 s at 60 frames a second.
        for (int phase = 0; phase < 6; ++phase) {
            const float walked = creep(stepSeconds, phase);
            least = std::min(least, walked);
            most = std::max(most, walked);
        }
        SCOPED_TRACE("step " + std::to_string(stepSeconds) + " s: " + std::to_string(least) + " to " +
                     std::to_string(most) + " m, every frame " + std::to_string(everyFrame) + " m");
        EXPECT_GT(least, 0.0f) << "frozen";
        EXPECT_LT(most, least * 1.2f) << "the pace depends on the frame it is let go on";
        // Starting from standing each time it makes more of a longer step, but stays a creep: a
        // tenth of a second's walk at most for each let-go of a sixtieth.
        EXPECT_LT(most, 40 * 3.5f * 0.1f * 0.1f);
    }
}

TEST_F(NavCrowdTest, DestinationOffTheMeshLeadsToTheNearestReachablePoint) {
    // A wall across the whole field, so that its far side is walkable but out of reach.
    auto walled = test::flatField(30.0f, {{{0, 1, 0}, {}, {2, 2, 62}}});
    ASSERT_TRUE(walled);
    struct Case {
        const char* name;
        std::shared_ptr<const NavMesh> mesh;
        Vec3 start, target;
        Vec3 lo, hi;  // where the agent has to come to rest
    };
    const std::vector<Case> cases = {
        {"inside a block", field_, {0, 0, 5}, {0, 0, 19}, {-0.3f, 0, 16.8f}, {0.3f, 0, 17.6f}},
        {"past the field's edge", field_, {20, 0, 3}, {40, 0, 3}, {29.0f, 0, 2.7f}, {29.7f, 0, 3.3f}},
        {"behind a wall", walled, {-10, 0, 5}, {10, 0, 5}, {-2.3f, 0, 4.5f}, {-1.4f, 0, 5.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavCrowd crowd(c.mesh);
        NavAgentId id = crowd.add(c.start).id;
        ASSERT_TRUE(crowd.setDestination(id, c.target));
        ASSERT_GE(
            runUntil(
                crowd, [&] { return flatDistance(crowd.position(id), c.start) > 1 && resting(crowd, id); },
                25),
            0);
        Vec3 p = crowd.position(id);
        EXPECT_TRUE(p.x >= c.lo.x && p.x <= c.hi.x && p.z >= c.lo.z && p.z <= c.hi.z)
            << "rests at " << p.x << ", " << p.z;
    }
}

TEST_F(NavCrowdTest, DestinationWithNothingWalkableNearIsRefusedAndTheOldOneKept) {
    NavCrowd crowd(field_);
    NavAgentId id = crowd.add({0, 0, 0}).id;
    // A target this far from the mesh is an error, unlike the nearby ones in the test above, which
    // are moved to a reachable point. The agent is left without a destination, not with a partial
    // one.
    NavResult none = crowd.setDestination(id, {500, 0, 0});
    EXPECT_FALSE(none);
    EXPECT_NE(none.error.find("no walkable surface"), std::string::npos) << none.error;
    EXPECT_FALSE(crowd.hasDestination(id));

    ASSERT_TRUE(crowd.setDestination(id, {5, 0, 0}));
    EXPECT_FALSE(crowd.setDestination(id, {0, 0, -500}));
    // The refusal must leave the earlier destination alone, and the walk that follows shows that
    // its path survived too.
    EXPECT_LT(flatDistance(crowd.destination(id), {5, 0, 0}), 1e-3f);
    ASSERT_GE(runUntil(
                  crowd, [&] { return crowd.position(id).x > 1 && resting(crowd, id); }, 10),
              0);
    EXPECT_NEAR(crowd.position(id).x, 5.0f, 0.1f);
}

TEST_F(NavCrowdTest, DisablingDetachesAndEnablingReattachesWhereTheUnitStands) {
    NavCrowd crowd(field_);
    NavAgentId id = crowd.add({-10, 0, 0}).id;
    ASSERT_TRUE(crowd.setDestination(id, {10, 0, 0}));
    run(crowd, 1.0f);

    ASSERT_TRUE(crowd.setEnabled(id, false));
    EXPECT_FALSE(crowd.isEnabled(id));
    EXPECT_FALSE(crowd.isOnMesh(id));
    // Disabling drops the destination for good: the re-enabled agent below stays where it is until
    // it gets a new one. While disabled it refuses destinations and warps, but its last position
    // can still be read.
    EXPECT_FALSE(crowd.hasDestination(id));
    EXPECT_EQ(crowd.velocity(id), Vec3::zero());
    EXPECT_FALSE(crowd.setDestination(id, {0, 0, 0}));
    EXPECT_FALSE(crowd.warp(id, {0, 0, 0}));
    const Vec3 left = crowd.position(id);
    run(crowd, 1.0f);
    EXPECT_EQ(crowd.position(id), left);

    // The unit's object was moved while its agent was off; the agent lands under it.
    ASSERT_TRUE(crowd.setEnabled(id, true, {5, 1.0f, 5}));
    EXPECT_TRUE(crowd.isOnMesh(id));
    Vec3 p = crowd.position(id);
    EXPECT_NEAR(p.x, 5.0f, 1e-3f);
    EXPECT_NEAR(p.z, 5.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 0.2f);
    run(crowd, 0.5f);
    EXPECT_EQ(crowd.position(id), p) << "re-attached without a destination, it stays";
    ASSERT_TRUE(crowd.setDestination(id, {5, 0, -5}));
    ASSERT_GE(runUntil(
                  crowd, [&] { return crowd.position(id).z < 4 && resting(crowd, id); }, 10),
              0);
    EXPECT_LT(flatDistance(crowd.position(id), {5, 0, -5}), 0.1f);

    // Enabling where there is no mesh leaves the agent enabled but off the mesh, until warped on.
    ASSERT_TRUE(crowd.setEnabled(id, false));
    NavResult off = crowd.setEnabled(id, true, {100, 0, 100});
    // A failed result here does not mean the agent is still disabled. It reports only that no
    // place was found, and a later warp is enough to put the agent on the mesh.
    EXPECT_FALSE(off);
    EXPECT_NE(off.error.find("no walkable surface"), std::string::npos) << off.error;
    EXPECT_TRUE(crowd.isEnabled(id));
    EXPECT_FALSE(crowd.isOnMesh(id));
    // An enabled agent without a place on the mesh must not upset an ordinary update.
    crowd.update(kDt);
    ASSERT_TRUE(crowd.warp(id, {1, 0, 1}));
    EXPECT_TRUE(crowd.isOnMesh(id));
    EXPECT_LT(flatDistance(crowd.position(id), {1, 0, 1}), 1e-3f);
}

TEST_F(NavCrowdTest, AgentAddedOffTheMeshKeepsItsIdUntilPlaced) {
    NavCrowd crowd(field_);
    // The result carries a usable id and an error at once, so the error alone does not mean that
    // the agent was refused. A full crowd, tested further down, is the case that gives a null id.
    NavAddResult r = crowd.add({0, 0, 80});
    EXPECT_FALSE(r.id.isNull());
    EXPECT_NE(r.error.find("no walkable surface"), std::string::npos) << r.error;
    EXPECT_TRUE(crowd.contains(r.id));
    EXPECT_FALSE(crowd.isOnMesh(r.id));
    EXPECT_FALSE(crowd.setDestination(r.id, {0, 0, 0}));
    // z = 25 lies behind the block, whose far face is at z = 22, and the goal at 28 is still
    // inside the field's edge at 30.
    ASSERT_TRUE(crowd.warp(r.id, {0, 0, 25}));
    ASSERT_TRUE(crowd.setDestination(r.id, {0, 0, 28}));
    ASSERT_GE(runUntil(
                  crowd, [&] { return crowd.position(r.id).z > 26 && resting(crowd, r.id); }, 10),
              0);
}

TEST_F(NavCrowdTest, WarpMovesAtOnceAndKeepsTheDestination) {
    NavCrowd crowd(field_);
    NavAgentId id = crowd.add({-10, 0, 0}).id;
    ASSERT_TRUE(crowd.setDestination(id, {10, 0, 0}));
    run(crowd, 0.5f);
    ASSERT_TRUE(crowd.warp(id, {0, 0, 8}));
    EXPECT_LT(flatDistance(crowd.position(id), {0, 0, 8}), 1e-3f);
    // The speed from before the warp is dropped, so the agent does not slide on from its new
    // place. It then walks to the old goal from there without being told again.
    EXPECT_EQ(crowd.velocity(id), Vec3::zero());
    ASSERT_GE(runUntil(
                  crowd, [&] { return crowd.position(id).x > 1 && resting(crowd, id); }, 10),
              0);
    EXPECT_LT(flatDistance(crowd.position(id), {10, 0, 0}), 0.1f);
}

TEST_F(NavCrowdTest, TwoAgentsWalkingHeadOnPassEachOther) {
    NavCrowd crowd(field_);
    NavAgentId a = crowd.add({-10, 0, -5}).id;
    NavAgentId b = crowd.add({10, 0, -5}).id;
    ASSERT_TRUE(crowd.setDestination(a, {10, 0, -5}));
    ASSERT_TRUE(crowd.setDestination(b, {-10, 0, -5}));
    float closest = 1e9f, widest = 0;
    // The i > 0 test makes sure that at least one frame runs, so the two cannot be taken for
    // finished before they have set off.
    for (int i = 0; i < 60 * 15 && !(resting(crowd, a) && resting(crowd, b) && i > 0); ++i) {
        crowd.update(kDt);
        closest = std::min(closest, flatDistance(crowd.position(a), crowd.position(b)));
        // Both walk along z = -5, so adding 5 gives the sideways step from that line. Together
        // with the closest distance it shows that they avoided each other by steering and not by
        // passing through.
        widest = std::max({widest, std::fabs(crowd.position(a).z + 5), std::fabs(crowd.position(b).z + 5)});
    }
    // Radii 0.5 each: they keep clear of each other by stepping aside, then both finish.
    EXPECT_GE(closest, 0.95f);
    EXPECT_GT(widest, 0.3f) << "someone has to step aside";
    EXPECT_LT(flatDistance(crowd.position(a), {10, 0, -5}), 0.1f);
    EXPECT_LT(flatDistance(crowd.position(b), {-10, 0, -5}), 0.1f);
}

// A holding agent looks for no neighbours of its own; once it walks again it must see the others as
// before. The other one here does not steer, so only the agent that held still can keep them apart.
TEST_F(NavCrowdTest, AgentThatHeldStillSteersAroundOthersOnceItWalksAgain) {
    enum class Hold { Stopped, Arrived };
    for (Hold hold : {Hold::Stopped, Hold::Arrived}) {
        SCOPED_TRACE(hold == Hold::Stopped ? "stopped" : "arrived");
        NavCrowd crowd(field_);
        NavAgentId a = crowd.add({-10, 0, -5}).id;
        if (hold == Hold::Stopped) {
            crowd.setStopped(a, true);
            ASSERT_TRUE(crowd.setDestination(a, {10, 0, -5}));
        } else {
            // A goal 1 m away is reached well within the second and a half that follows, so the
            // agent holds because it has arrived, not because it was told to stop.
            ASSERT_TRUE(crowd.setDestination(a, {-9, 0, -5}));
        }
        run(crowd, 1.5f);
        ASSERT_EQ(crowd.velocity(a), Vec3::zero());
        NavAgentParams barging;
        barging.avoidance = false;
        NavAgentId b = crowd.add({10, 0, -5}, barging).id;
        // b's goal lies beyond a's starting place on the same line, so the two must meet on the
        // way.
        ASSERT_TRUE(crowd.setDestination(b, {-12, 0, -5}));
        crowd.setStopped(a, false);
        ASSERT_TRUE(crowd.setDestination(a, {10, 0, -5}));
        float closest = 1e9f;
        for (int i = 0; i < 60 * 15 && crowd.position(b).x > -11; ++i) {
            crowd.update(kDt);
            closest = std::min(closest, flatDistance(crowd.position(a), crowd.position(b)));
        }
        // Leaving the loop by timeout would mean that the two blocked each other, which the
        // distance check alone would not reveal.
        EXPECT_LT(crowd.position(b).x, -11) << "the other one should get past";
        EXPECT_GE(closest, 0.95f) << "radii 0.5 each: they should not have touched";
    }
}

TEST_F(NavCrowdTest, WalksAtItsSpeedAndNoFaster) {
    for (float speed : {0.0f, 1.0f, 2.5f, 5.0f}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        NavCrowd crowd(field_);
        NavAgentParams params;
        params.speed = speed;
        NavAgentId id = crowd.add({-15, 0, -8}, params).id;
        ASSERT_TRUE(crowd.setDestination(id, {15, 0, -8}));
        float fastest = 0, enteredAt = -1, leftAt = -1;
        Vec3 last = crowd.position(id);
        for (int i = 0; i < 60 * 40; ++i) {
            crowd.update(kDt);
            Vec3 p = crowd.position(id);
            // Takes the larger of the reported velocity and the distance really covered per
            // second, so neither may exceed the limit. The small constant in the check below keeps
            // it meaningful for speed 0.
            fastest = std::max({fastest, flatSpeed(crowd.velocity(id)), flatDistance(p, last) / kDt});
            last = p;
            float t = static_cast<float>(i + 1) * kDt;
            // The -1 marks a line not crossed yet, so only the first crossing is timed. The
            // stretch from x = -5 to 5 lies 10 m from either end of the walk, clear of speeding up
            // and braking.
            if (enteredAt < 0 && p.x >= -5) enteredAt = t;
            if (leftAt < 0 && p.x >= 5) leftAt = t;
        }
        EXPECT_LE(fastest, speed * 1.01f + 1e-4f);
        // The agent accepts a destination even at speed 0 but must not move. The crossing times
        // stay unset, so the cruising check is skipped.
        if (speed == 0) {
            EXPECT_LT(flatDistance(last, {-15, 0, -8}), 1e-3f) << "a unit of speed 0 stays put";
            continue;
        }
        ASSERT_GT(leftAt, 0) << "did not cross the middle";
        EXPECT_NEAR(10.0f / (leftAt - enteredAt), speed, speed * 0.03f)
            << "cruising speed over the middle 10 m";
    }
}

TEST_F(NavCrowdTest, TurnsToFaceWhereItWalks) {
    struct Case {
        Vec3 to;
        float yaw;
    };
    // Yaw is in degrees from +z towards +x: 0 looks along +z, 90 along +x, 180 along -z and 270
    // along -x.
    for (Case c : {Case{{8, 0, 0}, 90}, Case{{-8, 0, 0}, 270}, Case{{0, 0, -8}, 180}, Case{{6, 0, 6}, 45}}) {
        SCOPED_TRACE("walking to " + std::to_string(c.to.x) + ", " + std::to_string(c.to.z));
        NavCrowd crowd(field_);
        NavAgentParams params;
        params.angularSpeed = 90;
        NavAgentId id = crowd.add({0, 0, 0}, params).id;
        EXPECT_EQ(crowd.yaw(id), 0.0f);
        ASSERT_TRUE(crowd.setDestination(id, c.to));
        float previous = crowd.yaw(id);
        for (int i = 0; i < 30; ++i) {
            crowd.update(kDt);
            // The remainder takes the short way round, so a turn from 359 to 1 counts as 2 degrees
            // and not 358. At 90 degrees a second a frame may turn 1.5.
            float turned = std::fabs(std::remainder(crowd.yaw(id) - previous, 360.0f));
            ASSERT_LE(turned, 90 * kDt + 1e-3f) << "turned faster than its angular speed";
            previous = crowd.yaw(id);
        }
        // Half a second has already run, so 2.5 s in all cover even the half turn for {0, 0, -8},
        // which takes 2 s at this rate. The facing must also survive arrival.
        run(crowd, 2.0f);
        EXPECT_NEAR(std::remainder(crowd.yaw(id) - c.yaw, 360.0f), 0.0f, 1.0f);
        Vec3 f = crowd.forward(id);
        Vec3 expected = Vec3{c.to.x, 0, c.to.z}.normalized();
        EXPECT_NEAR(f.x, expected.x, 0.02f);
        EXPECT_NEAR(f.z, expected.z, 0.02f);
        // The rotation has to agree with forward(), so an object drawn with it looks the way its
        // agent faces.
        Vec3 rotated = crowd.rotation(id) * Vec3::forward();
        EXPECT_NEAR(rotated.x, f.x, 1e-4f);
        EXPECT_NEAR(rotated.z, f.z, 1e-4f);
    }
}

TEST_F(NavCrowdTest, WalksAgainWhenTheDestinationMovesBeyondTheStoppingDistance) {
    NavCrowd crowd(field_);
    NavAgentParams params;
    params.stoppingDistance = 2;
    NavAgentId id = crowd.add({-10, 0, 10}, params).id;
    ASSERT_TRUE(crowd.setDestination(id, {0, 0, 10}));
    ASSERT_GE(runUntil(
                  crowd, [&] { return crowd.position(id).x > -9 && resting(crowd, id); }, 10),
              0);
    const Vec3 first = crowd.position(id);

    // The goal moves by 2 cm, leaving the agent 2.02 m away against a stopping distance of 2. That
    // slight excess must not start a walk.
    ASSERT_TRUE(crowd.setDestination(id, {0.02f, 0, 10}));
    run(crowd, 1.0f);
    EXPECT_EQ(crowd.position(id), first) << "a target that barely moved does not make it shuffle";

    ASSERT_TRUE(crowd.setDestination(id, {3, 0, 10}));
    // It was resting near x = -2, so a goal at 3 with a stopping distance of 2 brings it to about
    // 1. Asking for more than 1 m of progress rules out the rest it was already in.
    ASSERT_GE(runUntil(
                  crowd, [&] { return crowd.position(id).x > first.x + 1 && resting(crowd, id); }, 10),
              0);
    EXPECT_NEAR(flatDistance(crowd.position(id), {3, 0, 10}), 2.0f, 0.1f);

    // A shorter stopping distance sets it walking again as well.
    crowd.setStoppingDistance(id, 0.5f);
    const float x = crowd.position(id).x;
    ASSERT_GE(runUntil(
                  crowd, [&] { return crowd.position(id).x > x + 1 && resting(crowd, id); }, 10),
              0);
    EXPECT_NEAR(flatDistance(crowd.position(id), {3, 0, 10}), 0.5f, 0.1f);
}

TEST_F(NavCrowdTest, IdsAreGenerationChecked) {
    NavCrowd crowd(field_);
    NavAgentId a = crowd.add({0, 0, 0}).id;
    NavAgentId keep = crowd.add({3, 0, 0}).id;
    EXPECT_EQ(crowd.agentCount(), 2);
    crowd.remove(a);
    EXPECT_FALSE(crowd.contains(a));
    EXPECT_EQ(crowd.agentCount(), 1);
    EXPECT_FALSE(crowd.setDestination(a, {1, 0, 1}));
    crowd.remove(a);  // twice is harmless
    EXPECT_EQ(crowd.agentCount(), 1);

    NavAgentId b = crowd.add({-3, 0, 0}).id;
    EXPECT_EQ(b.index, a.index) << "the slot is reused";
    EXPECT_NE(b.generation, a.generation);
    // The old id names the slot that b now uses. Calls with it must be ignored because the
    // generation differs; otherwise b would be stopped or removed in place of an agent that is
    // gone.
    crowd.setStopped(a, true);
    crowd.remove(a);
    EXPECT_TRUE(crowd.contains(b));
    EXPECT_FALSE(crowd.isStopped(b));
    EXPECT_LT(flatDistance(crowd.position(b), {-3, 0, 0}), 1e-3f);
    EXPECT_TRUE(crowd.contains(keep));
    EXPECT_FALSE(crowd.contains(NavAgentId{}));
}

TEST_F(NavCrowdTest, CrowdGrowsKeepingItsAgentsThenReportsWhenFull) {
    NavCrowdSettings settings;
    settings.initialCapacity = 2;
    settings.maxCapacity = 4;
    NavCrowd crowd(field_, settings);
    std::vector<NavAgentId> ids;
    for (int i = 0; i < 2; ++i) {
        // The agents walk in parallel lanes 3 m apart, at z = -10, -7, -4 and -1, so they do not
        // get in each other's way.
        ids.push_back(crowd.add({-10, 0, -10.0f + 3.0f * i}).id);
        ASSERT_TRUE(crowd.setDestination(ids.back(), {10, 0, -10.0f + 3.0f * i}));
    }
    run(crowd, 1.0f);
    const Vec3 before0 = crowd.position(ids[0]);
    const Vec3 before1 = crowd.position(ids[1]);
    for (int i = 2; i < 4; ++i) {
        NavAddResult r = crowd.add({-10, 0, -10.0f + 3.0f * i});
        ASSERT_FALSE(r.id.isNull()) << r.error;
        ids.push_back(r.id);
        ASSERT_TRUE(crowd.setDestination(ids.back(), {10, 0, -10.0f + 3.0f * i}));
    }
    EXPECT_EQ(crowd.capacity(), 4);
    // The third agent makes the crowd grow from 2 places to 4 in one go, and the fourth uses the
    // place left over. The first two are in mid-walk at that point and must not shift at all.
    EXPECT_EQ(crowd.growCount(), 1);
    EXPECT_EQ(crowd.position(ids[0]), before0);
    EXPECT_EQ(crowd.position(ids[1]), before1);

    NavAddResult full = crowd.add({0, 0, 5});
    // Beyond maxCapacity the add fails outright: a null id, an error that says so and an unchanged
    // count.
    EXPECT_TRUE(full.id.isNull());
    EXPECT_NE(full.error.find("full"), std::string::npos) << full.error;
    EXPECT_EQ(crowd.agentCount(), 4);

    ASSERT_GE(runUntil(
                  crowd,
                  [&] {
                      return std::all_of(ids.begin(), ids.end(), [&](NavAgentId id) {
                          return crowd.position(id).x > 0 && resting(crowd, id);
                      });
                  },
                  15),
              0);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_LT(flatDistance(crowd.position(ids[i]), {10, 0, -10.0f + 3.0f * i}), 0.1f) << "agent " << i;

    // A disabled agent frees its place on the mesh.
    ASSERT_TRUE(crowd.setEnabled(ids[0], false));
    EXPECT_FALSE(crowd.add({0, 0, 5}).id.isNull());
}

TEST_F(NavCrowdTest, LongFrameIsSplitRatherThanOvershooting) {
    NavCrowd crowd(field_);
    NavAgentId id = crowd.add({0, 0, -10}).id;
    ASSERT_TRUE(crowd.setDestination(id, {0, 0, -8}));
    // Two seconds in a single call. Taken as one step at 3.5 m/s it could carry the agent well
    // past a goal 2 m away, yet it must arrive and be standing when the call returns.
    crowd.update(2.0f);
    EXPECT_LT(flatDistance(crowd.position(id), {0, 0, -8}), 0.1f);
    EXPECT_EQ(crowd.velocity(id), Vec3::zero());
    // A zero or negative time must leave the agent at its goal and not walk it backwards.
    crowd.update(0.0f);
    crowd.update(-1.0f);
    EXPECT_LT(flatDistance(crowd.position(id), {0, 0, -8}), 0.1f);
}

TEST_F(NavCrowdTest, SameScriptGivesTheSameWalk) {
    auto script = [&] {
        NavCrowd crowd(field_);
        std::vector<NavAgentId> ids;
        for (int i = 0; i < 16; ++i) {
            float a = static_cast<float>(i) * 2 * kPi / 16;
            ids.push_back(crowd.add({8 * std::cos(a), 0, 8 * std::sin(a) - 4}).id);
            // Sixteen agents stand on a circle of radius 8 around z = -4, each sent to the
            // opposite point. All the routes cross at the centre, so the result depends heavily on
            // avoidance and on the order in which agents are handled.
            crowd.setDestination(ids.back(), {-8 * std::cos(a), 0, -8 * std::sin(a) - 4});
        }
        std::vector<Vec3> trace;
        for (int step = 0; step < 600; ++step) {
            crowd.update(kDt);
            // One sample a second for ten seconds, 160 positions in all. They are compared
            // exactly, so any dependence on leftover state or on memory addresses that changes the
            // walk would show.
            if (step % 60 == 0)
                for (NavAgentId id : ids)
                    trace.push_back(crowd.position(id));
        }
        return trace;
    };
    std::vector<Vec3> first = script();
    std::vector<Vec3> second = script();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "sample " << i;
}

}  // namespace
}  // namespace hv
