// Per-frame cost of a world: 10,000 behaviours with an empty step, 10,000 pending delayed calls,
// 10,000 suspended routines. Each reports the heap allocations made per frame in the steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {
namespace {

class Idle : public Behaviour {
public:
    void update() override {}
    void Noop() {}
    Routine Sleep() {
        while (true)
            co_await wait::seconds(1000.0f);
    }
    static void reflect(ClassBuilder<Idle>& c) {
        c.method("Noop", &Idle::Noop).method("Sleep", &Idle::Sleep);
    }
};

const Registry& registry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        reg->add<Idle, Behaviour>("Idle");
        reg->finalize();
        return reg;
    }();
    return *r;
}

WorldConfig config() {
    WorldConfig c;
    c.echoLog = false;
    return c;
}

enum class Load { Behaviours, DelayedCalls, Routines };

void runFrames(benchmark::State& state, Load load) {
    World world(registry(), config());
    const int n = static_cast<int>(state.range(0));
    std::vector<Idle*> idles;
    // Delayed calls and routines hang off a few hundred objects so that the behaviour count does
    // not dominate those measurements.
    const int objects = load == Load::Behaviours ? n : 100;
    for (int i = 0; i < objects; ++i)
        idles.push_back(world.createObject("o")->addComponent<Idle>());
    if (load == Load::DelayedCalls)
        for (int i = 0; i < n; ++i)
            idles[i % objects]->invoke("Noop", 1000.0f + i);
    if (load == Load::Routines)
        for (int i = 0; i < n; ++i)
            idles[i % objects]->startCoroutine(idles[i % objects]->Sleep());
    for (int i = 0; i < 10; ++i)
        world.tick(1.0f / 60);  // reach the steady state
    const uint64_t before = bench::allocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        world.tick(1.0f / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames));
    state.counters["ns/item"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameWithBehaviours(benchmark::State& s) {
    runFrames(s, Load::Behaviours);
}
void BM_FrameWithDelayedCalls(benchmark::State& s) {
    runFrames(s, Load::DelayedCalls);
}
void BM_FrameWithRoutines(benchmark::State& s) {
    runFrames(s, Load::Routines);
}

BENCHMARK(BM_FrameWithBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithDelayedCalls)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A delayed call that comes due every frame and is scheduled again: the churn of a busy battle.
void BM_DelayedCallChurn(benchmark::State& state) {
    World world(registry(), config());
    Idle* idle = world.createObject("o")->addComponent<Idle>();
    for (int i = 0; i < 1000; ++i)
        idle->invokeRepeating("Noop", 0.0f, 1.0f / 60);
    for (int i = 0; i < 10; ++i)
        world.tick(1.0f / 60);
    const uint64_t before = bench::allocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        world.tick(1.0f / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_DelayedCallChurn)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hv

BENCHMARK_MAIN();
