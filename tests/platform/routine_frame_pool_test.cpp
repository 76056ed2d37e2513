// Coroutine frames of timed routines come from their world's pool: a frame is handed out again only
// once its routine has ended, and the pool outlives its world while any frame is out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/time/RoutineFramePool.h"

namespace hv::test {
namespace {

// Holds a block of its own marks across every wait and counts the frames in which any had changed:
// a frame handed to another routine while this one still runs would be overwritten by its marks.
class Keeper : public Behaviour {
public:
    int32_t faults = 0;
    RoutineHandle running;
    Routine hold(int32_t mark) {
        std::array<int32_t, 48> mine;
        mine.fill(mark);
        while (true) {
            co_await wait::nextFrame();
            for (int32_t v : mine)
                if (v != mark) {
                    ++faults;
                    break;
                }
        }
    }
};

// Every frame one keeper's routine ends (by its handle, or with its object switched off) and a new
// one starts in its place.
class Churn : public Behaviour {
public:
    std::vector<Keeper*> keepers;
    int32_t frame = 0;
    int32_t mark = 100;
    void update() override {
        Keeper& k = *keepers[static_cast<size_t>(frame * 5) % keepers.size()];
        if (frame % 3 == 0) {
            k.gameObject().setActive(false);
            k.gameObject().setActive(true);
        } else {
            k.stopCoroutine(k.running);
        }
        k.running = k.startCoroutine(k.hold(mark++));
        ++frame;
    }
};

// Makes a routine in its first step and hands it out, never started.
class Maker : public Behaviour {
public:
    Routine* out = nullptr;
    Keeper* keeper = nullptr;
    void start() override { *out = keeper->hold(1); }
};

Routine unowned(int32_t* counter) {
    while (true) {
        ++*counter;
        co_await wait::nextFrame();
    }
}

TEST(RoutineFramePool, HandsOutNoFrameThatIsStillInUse) {
    struct Step {
        const char* what;
        size_t size;  // 0 gives back the frame named by `slot`
        size_t slot;  // where the frame is held
        int reuses;   // the frame given back last for this slot's size: 1 reused, 0 not, -1 any
        bool pooled;  // counted among the pool's frames
    };
    const std::vector<Step> steps = {
        {"first frame", 200, 0, -1, true},
        {"second of the same size", 210, 1, 0, true},
        {"third", 256, 2, 0, true},
        {"the second goes back", 0, 1, -1, true},
        {"the same size again takes its memory", 250, 1, 1, true},
        {"the first goes back", 0, 0, -1, true},
        {"a smaller size does not", 40, 3, 0, true},
        {"a larger size does not", 900, 4, 0, true},
        {"a frame past the largest comes from the heap", RoutineFramePool::kLargestPooled + 1, 5, 0, false},
        {"the largest pooled size", RoutineFramePool::kLargestPooled, 6, 0, true},
    };
    RoutineFramePool* pool = RoutineFramePool::make();
    std::array<void*, 8> held{};
    std::array<size_t, 8> sizes{};
    void* lastGiven = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.size == 0) {
            lastGiven = held[s.slot];
            RoutineFramePool::release(held[s.slot]);
            held[s.slot] = nullptr;
            continue;
        }
        const size_t before = pool->framesInUse();
        void* frame = RoutineFramePool::allocate(pool, s.size);
        EXPECT_EQ(pool->framesInUse(), before + (s.pooled ? 1 : 0));
        if (s.reuses == 1) {
            EXPECT_EQ(frame, lastGiven);
        } else if (s.reuses == 0) {
            EXPECT_NE(frame, lastGiven);
        }
        // Writing the whole frame must not touch any other frame held.
        std::fill_n(static_cast<unsigned char*>(frame), s.size, static_cast<unsigned char>(s.slot + 1));
        held[s.slot] = frame;
        sizes[s.slot] = s.size;
        for (size_t i = 0; i < held.size(); ++i) {
            if (!held[i]) continue;
            const auto* bytes = static_cast<const unsigned char*>(held[i]);
            for (size_t b = 0; b < sizes[i]; ++b)
                if (bytes[b] != i + 1) {
                    ADD_FAILURE() << "the frame in slot " << i << " was overwritten at byte " << b;
                    break;
                }
        }
    }
    for (void* frame : held)
        RoutineFramePool::release(frame);
    EXPECT_EQ(pool->framesInUse(), 0u);
    pool->retire();
}

TEST(RoutineFramePool, RoutinesThatEndLeaveTheirFramesToNewOnesAndNoneToOneStillRunning) {
    World world{testRegistry(), quietConfig()};
    auto* churn = world.createObject("churn")->addComponent<Churn>();
    for (int i = 0; i < 12; ++i)
        churn->keepers.push_back(world.createObject("keeper")->addComponent<Keeper>());
    world.tick(1.0f / 60);  // the churn starts
    for (size_t i = 0; i < churn->keepers.size(); ++i)
        churn->keepers[i]->running =
            churn->keepers[i]->startCoroutine(churn->keepers[i]->hold(static_cast<int32_t>(i)));
    for (int frame = 0; frame < 90; ++frame)
        world.tick(1.0f / 60);
    int32_t faults = 0;
    for (Keeper* k : churn->keepers)
        faults += k->faults;
    EXPECT_EQ(faults, 0);
    const RoutineFramePool& pool = *world.scheduler().framePool();
    EXPECT_GT(pool.framesInUse(), 0u);
    EXPECT_LE(pool.framesInUse(), world.scheduler().activeRoutines())
        << "ended routines gave their frames back";
    EXPECT_GT(pool.framesKept(), 0u);
    EXPECT_LE(pool.framesInUse() + pool.framesKept(), 2 * churn->keepers.size())
        << "frames were reused, not added";

    // A routine that belongs to no engine object has its frame from the heap.
    int32_t counter = 0;
    const size_t before = pool.framesInUse();
    churn->keepers.front()->startCoroutine(unowned(&counter));
    EXPECT_EQ(pool.framesInUse(), before);
    world.tick(1.0f / 60);
    EXPECT_EQ(counter, 2);
}

TEST(RoutineFramePool, ARoutineNeverStartedMayOutliveItsWorld) {
    Routine kept;
    {
        World world{testRegistry(), quietConfig()};
        auto* maker = world.createObject("maker")->addComponent<Maker>();
        maker->out = &kept;
        maker->keeper = world.createObject("keeper")->addComponent<Keeper>();
        world.tick(1.0f / 60);
        ASSERT_TRUE(kept.valid());
        EXPECT_EQ(world.scheduler().framePool()->framesInUse(), 1u);
    }
    // Destroying the routine now gives its frame back to the retired pool, which then goes too
    // (the sanitizers of the debug build report a use of freed memory or a leak).
    kept = Routine();
    EXPECT_FALSE(kept.valid());
}

}  // namespace
}  // namespace hv::test
