// The in-process rewarded-video service's pump: the idle frame (nothing due, no hand-over to the
// event thread) and a frame that hands one event to the event thread and waits for its delivery.
#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/services/RewardedVideo.h"

namespace {

using namespace hv;

void BM_PumpIdle(benchmark::State& state) {
    double now = 0;
    InProcessRewardedVideo service([&now] { return now; });
    auto ad = service.createRewardedAd("unit");
    for (auto _ : state)
        benchmark::DoNotOptimize(service.pump());
}
BENCHMARK(BM_PumpIdle);

void BM_PumpDeliveringOneEvent(benchmark::State& state) {
    double now = 0;
    InProcessRewardedVideo service([&now] { return now; });
    auto ad = service.createRewardedAd("unit");
    std::atomic<int64_t> loaded{0};
    ad->onLoaded = [&loaded] { ++loaded; };
    for (auto _ : state) {
        ad->load();
        benchmark::DoNotOptimize(service.pump());
    }
    state.counters["delivered"] = static_cast<double>(loaded.load());
}
BENCHMARK(BM_PumpDeliveringOneEvent);

}  // namespace

BENCHMARK_MAIN();
