/*
 * Checks when delayed calls and coroutines run, and what ends them. Time moves only through
 * frames(n), which advances the world by 0.02 s a frame, so each expected count follows from the
 * number of frames. Both kinds of work hang on the object: disabling the behaviour leaves them
 * going, while destroying the object drops its calls and deactivating it ends its routines. Many
 * tests run one frame first, so that the probe has started before anything is measured.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace hv::test {
namespace {

using SchedulerTest = WorldFixture;

TEST_F(SchedulerTest, DelayedCallRunsOnScaledTimeOnly) {
    Probe* p = makeProbe("a");
    p->invoke("Ping", 0.1f);
    frames(4);  // 0.08 s
    EXPECT_EQ(p->pings, 0);
    frames(1);  // 0.10 s
    EXPECT_EQ(p->pings, 1);
    // The call is due after half a frame, so a hundred frames at scale 0 would show any leak of
    // real time into the delay. It is kept, not lost, and runs in the first frame after the scale
    // returns.
    p->invoke("Ping", 0.01f);
    world.setTimeScale(0);
    frames(100);
    EXPECT_EQ(p->pings, 1) << "nothing runs while the time scale is 0";
    world.setTimeScale(1);
    frames(1);
    EXPECT_EQ(p->pings, 2);
}

TEST_F(SchedulerTest, DelayedCallsGoOnWhileDisabledAndEndWithTheObject) {
    Probe* p = makeProbe("a");
    p->invokeRepeating("Ping", 0.02f, 0.04f);
    p->setEnabled(false);
    frames(5);  // 0.02, 0.06, 0.10
    EXPECT_EQ(p->pings, 3);
    EXPECT_TRUE(p->isInvoking("Ping"));
    p->cancelInvoke("Ping");
    EXPECT_FALSE(p->isInvoking("Ping"));
    frames(5);
    EXPECT_EQ(p->pings, 3);

    p->invoke("Ping", 0.05f);
    world.destroy(&p->gameObject());
    frames(10);
    // The count is checked as well as the silence: calls of a destroyed object are taken off the
    // list, not merely skipped when due.
    EXPECT_EQ(world.scheduler().pendingCalls(), 0u);
}

TEST_F(SchedulerTest, UnknownMethodLogsAndGoesOn) {
    Probe* p = makeProbe("a");
    // Names are looked up when the call is due, with an unknown one logged. The call queued behind
    // it still runs in the same frame.
    p->invoke("NoSuchMethod", 0);
    p->invoke("Ping", 0);
    frames(1);
    EXPECT_TRUE(world.log().contains("NoSuchMethod"));
    EXPECT_EQ(p->pings, 1);
}

TEST_F(SchedulerTest, RoutinesStopWithTheirObjectNotWithTheBehaviour) {
    Probe* p = makeProbe("a");
    frames(1);
    RoutineHandle h = p->startCoroutine(p->Ticker(0.04f));
    ASSERT_TRUE(h);
    // Drops whatever the routine journalled on starting, so the count below covers just the next
    // four frames: 0.08 s at 0.04 s a tick gives 2.
    take();
    p->setEnabled(false);
    frames(4);  // 0.08 s
    auto ticks = [&] {
        auto l = take();
        return std::count(l.begin(), l.end(), "a.tick");
    };
    EXPECT_EQ(ticks(), 2) << "a disabled behaviour's routine goes on";
    p->gameObject().setActive(false);
    // The routine is gone as soon as the object is deactivated, without waiting for a frame, and
    // its handle can still be asked about.
    EXPECT_FALSE(world.scheduler().isRunning(h));
    p->gameObject().setActive(true);
    frames(4);
    EXPECT_EQ(ticks(), 0) << "deactivating the object ended it for good";
    EXPECT_EQ(world.scheduler().activeRoutines(), 0u);
}

TEST_F(SchedulerTest, RoutineStartedByNameWithOneArgumentAndStoppedByName) {
    Probe* p = makeProbe("a");
    frames(1);
    take();
    ASSERT_TRUE(p->startCoroutine("Ticker", Value(0.02f)));
    frames(2);
    p->stopCoroutine("Ticker");
    // The ticker would add two more ticks in these frames if the stop by name had missed it,
    // making 4 instead of 2.
    frames(2);
    auto l = take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "a.tick"), 2);
    EXPECT_FALSE(p->startCoroutine("Missing"));
    EXPECT_TRUE(world.log().contains("Missing"));
}

TEST_F(SchedulerTest, WaitsOfEachKind) {
    Probe* p = makeProbe("a");
    frames(1);
    std::vector<std::string> seen;
    bool flag = false;
    // The lambda has a name because a coroutine reaches its captures through the lambda object.
    // That object must live as long as the routine; a temporary would be gone by the first resume.
    auto body = [&]() -> Routine {
        co_await wait::nextFrame();
        seen.push_back("frame");
        co_await wait::fixedStep();
        seen.push_back("fixed");
        co_await wait::until([&] { return flag; });
        seen.push_back("until");
        co_await wait::realtime(0.05f);
        seen.push_back("realtime");
    };
    p->startCoroutine(body());
    EXPECT_TRUE(seen.empty()) << "runs at once up to its first wait";
    frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"frame"}));
    frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"frame", "fixed"}));
    frames(3);
    EXPECT_EQ(seen.size(), 2u);
    flag = true;
    world.setTimeScale(0);  // real-time waits go on at time scale 0
    frames(1);
    EXPECT_EQ(seen.back(), "until");
    // The real-time wait begins in the frame that passed "until". Three frames make 0.06 s, enough
    // for 0.05 s, where two would make 0.04 s.
    frames(3);
    EXPECT_EQ(seen.back(), "realtime");
}

TEST_F(SchedulerTest, ShortWaitEndsAtTheNextFrame) {
    Probe* p = makeProbe("a");
    frames(1);
    int resumed = 0;
    auto body = [&]() -> Routine {
        co_await wait::seconds(0.001f);
        ++resumed;
    };
    p->startCoroutine(body());
    frames(1);
    EXPECT_EQ(resumed, 1);
}

TEST_F(SchedulerTest, ParentWaitsForChildAndStoppingParentStopsChild) {
    Probe* p = makeProbe("a");
    frames(1);
    std::vector<std::string> seen;
    auto child = [&]() -> Routine {
        seen.push_back("child-begin");
        co_await wait::seconds(0.04f);
        seen.push_back("child-end");
    };
    auto parent = [&]() -> Routine {
        co_await child();
        seen.push_back("parent-after");
    };
    p->startCoroutine(parent());
    frames(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"child-begin", "child-end", "parent-after"}));

    seen.clear();
    RoutineHandle h = p->startCoroutine(parent());
    // Stopped before any frame has run, yet "child-begin" is journalled: starting the parent runs
    // straight into the child, up to the child's first wait.
    p->stopCoroutine(h);
    // 0.10 s is well past the child's 0.04 s, so a child left running would have added
    // "child-end".
    frames(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"child-begin"}));
    EXPECT_EQ(world.scheduler().activeRoutines(), 0u);
}

TEST_F(SchedulerTest, RoutineMayDeactivateItsOwnObject) {
    Probe* p = makeProbe("a");
    frames(1);
    bool after = false;
    auto body = [&]() -> Routine {
        co_await wait::nextFrame();
        // The routine ends its own object while its code is still on the stack. The wait that
        // follows is never resumed, so the flag stays false and no routine is left in the
        // scheduler.
        p->gameObject().setActive(false);
        co_await wait::nextFrame();
        after = true;
    };
    p->startCoroutine(body());
    frames(3);
    EXPECT_FALSE(after);
    EXPECT_EQ(world.scheduler().activeRoutines(), 0u);
}

TEST_F(SchedulerTest, CannotStartOnAnInactiveObject) {
    Probe* p = makeProbe("a");
    p->gameObject().setActive(false);
    // The routine object is already made when it is handed over; the refusal shows as an empty
    // handle.
    EXPECT_FALSE(p->startCoroutine(p->Once()));
}

}  // namespace
}  // namespace hv::test
