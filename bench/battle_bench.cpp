// The headless battle: 500 soldiers of every kind on a battlefield of the game, the spawner's waves,
// the commander walking and striking on its timetable, stepped at 60 frames a second as fast as one
// core allows.
//
// BM_Battle measures once the armies are engaged: simulated seconds per real second, the split of a
// frame (behaviour, physics, navigation, arrows, the rest), heap allocations per frame, arrows in
// flight and the peak resident memory of the process. Its armies stand as the scripted battle's,
// with 3 in 10 archers in the files away from the middle, about 50 arrows in flight. BM_BattleToTheEnd
// plays the scripted battle itself (the determinism tests' mix of kinds) until it is decided and
// reports its figures (outcome, deaths, simulated time to the end), which show whether a change to
// the simulation changed how the battle plays. Both print a fingerprint of the battle they played
// (standard error): a change meant to leave the battle as it was must leave every fingerprint as it
// was.
//
// HALVICOR_TRACE_ALLOCATIONS=N prints, after BM_Battle, the N call sites that allocated most often in
// the measured frames (raw addresses of the program; `addr2line -f -C -e battle_bench ADDR`).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "AllocationCounter.h"
#include "BenchBattle.h"
#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "platform/core/World.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "support/ScriptedBattle.h"
#include "units/ArrowCtrl.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerSecond = 60;
constexpr uint64_t kSeed = 20260101;

// Allocation sites: while on, every allocation records the return addresses above operator new.
struct AllocationTrace {
    static constexpr int kDepth = 6;
    using Site = std::array<void*, kDepth>;
    bool on = false;
    bool inside = false;
    size_t used = 0;
    std::vector<Site> sites;  // reserved before tracing starts, so recording allocates nothing
};
AllocationTrace& trace() {
    static AllocationTrace t;
    return t;
}

}  // namespace

namespace bench {
// Called by the counting operator new of AllocationCounter.h through this weak hook.
void onAllocation() {
    AllocationTrace& t = trace();
    if (!t.on || t.inside || t.used >= t.sites.size()) return;
    t.inside = true;
    std::array<void*, AllocationTrace::kDepth + 2> frames{};
    const int n = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    AllocationTrace::Site& s = t.sites[t.used++];
    for (int i = 0; i < AllocationTrace::kDepth; ++i)
        s[static_cast<size_t>(i)] = i + 2 < n ? frames[static_cast<size_t>(i) + 2] : nullptr;
    t.inside = false;
}
}  // namespace bench

namespace {

long peakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// How the armies are put on the field.
enum class Armies {
    Scripted,       // the scripted battle's, as the determinism tests play it
    ArchersBehind,  // the same ranks, the archers in the files away from the middle (bench::archerBehind)
};

struct Battle {
    bench::BenchBattlefield field;
    hv::World* world = field.world.get();
    game::scripted::Tally tally;
    int frame = 0;
    int placed = 0;

    Battle(int soldiers, Armies armies, uint64_t seed = kSeed) : field("halvicor-battle-bench", seed) {
        placed = armies == Armies::Scripted ? game::scripted::placeArmies(*world, soldiers)
                                            : bench::placeArchersBehind(*world, soldiers);
    }
    void frames(int n, bool look) {
        for (int i = 0; i < n; ++i) {
            game::scripted::commanderFrame(*world, frame++);
            world->tick(kFrame);
            if (look) tally.look(*world);
        }
    }
    bool over() {
        auto gm = game::GameManager::instance(*world);
        return gm && gm->isGameOver();
    }
};

// The battle's state (game::scripted::hashBattle) folded into `fingerprint`: taken once a simulated
// second, it tells whether a change that should leave the battle as it was really did, down to the
// last pose, health and random draw.
uint64_t foldFingerprint(uint64_t fingerprint, hv::World& w) {
    return (fingerprint ^ game::scripted::hashBattle(w)) * 1099511628211ull;
}

void printAllocationSites(size_t top) {
    AllocationTrace& t = trace();
    std::map<AllocationTrace::Site, uint64_t> counts;
    for (size_t i = 0; i < t.used; ++i)
        ++counts[t.sites[i]];
    std::vector<std::pair<uint64_t, AllocationTrace::Site>> sorted;
    for (auto& [site, n] : counts)
        sorted.emplace_back(n, site);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::fprintf(stderr, "allocation sites (%zu allocations traced):\n", t.used);
    for (size_t i = 0; i < sorted.size() && i < top; ++i) {
        std::fprintf(stderr, "%8llu", static_cast<unsigned long long>(sorted[i].first));
        for (void* a : sorted[i].second) {
            Dl_info info{};
            if (a && dladdr(a, &info) && info.dli_fbase)
                std::fprintf(
                    stderr, " 0x%lx",
                    static_cast<unsigned long>(static_cast<char*>(a) - static_cast<char*>(info.dli_fbase)));
        }
        std::fprintf(stderr, "\n");
    }
}

void BM_Battle(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)), Armies::ArchersBehind);
    hv::World& w = *battle.world;
    hv::Physics& physics = *hv::Physics::of(w);
    // The two armies stand a few units apart and meet within the first seconds: measured from 2 s,
    // while most of the 500 still fight, the archers shooting over their front ranks.
    battle.frames(2 * kFramesPerSecond, false);

    const char* traceTop = std::getenv("HALVICOR_TRACE_ALLOCATIONS");
    if (traceTop) trace().sites.resize(2'000'000);
    w.setTimingEnabled(true);
    w.resetTimings();
    physics.resetTimings();
    trace().on = traceTop != nullptr;
    const hv::NavCrowd* crowd = hv::Navigation::of(w) ? hv::Navigation::of(w)->crowd() : nullptr;
    const uint64_t plansBefore = crowd ? crowd->pathPlans() : 0;
    const uint64_t allocationsBefore = bench::allocationCount();
    uint64_t seconds = 0;
    uint64_t lookAllocations = 0;
    for (auto _ : state) {
        battle.frames(kFramesPerSecond, false);
        ++seconds;
        state.PauseTiming();
        trace().on = false;
        const uint64_t beforeLook = bench::allocationCount();
        battle.tally.look(w);
        lookAllocations += bench::allocationCount() - beforeLook;
        trace().on = traceTop != nullptr;
        state.ResumeTiming();
    }
    trace().on = false;
    std::fprintf(stderr, "battle fingerprint after the measured frames: %016llx\n",
                 static_cast<unsigned long long>(foldFingerprint(0, w)));
    // The tally's own allocations are outside the frames and do not count.
    const uint64_t allocations = bench::allocationCount() - allocationsBefore - lookAllocations;
    const auto& t = w.timings();
    const auto& q = physics.timings();
    const double perSecond = 1000.0 / static_cast<double>(seconds);  // ms per simulated second
    const double arrows = w.namedTiming(game::ArrowCtrl::kTiming);
    // Queries are asked from behaviours and contacts; arrows' work runs in behaviours and contacts.
    const double behaviour =
        t.updates + t.scheduled + t.lateUpdates + q.contactSeconds - q.querySeconds - arrows;
    const double physicsTime = t.fixedSteps - q.contactSeconds + q.querySeconds;
    const double navigation = t.systems;
    const double rest = t.total - behaviour - physicsTime - navigation - arrows;
    state.counters["realtime_x"] = t.total > 0 ? static_cast<double>(seconds) / t.total : 0;
    state.counters["behaviour_ms"] = behaviour * perSecond;
    state.counters["physics_ms"] = physicsTime * perSecond;
    state.counters["queries_ms"] = q.querySeconds * perSecond;
    state.counters["navigation_ms"] = navigation * perSecond;
    state.counters["arrows_ms"] = arrows * perSecond;
    // Paths planned per simulated second.
    state.counters["nav_plans"] =
        crowd ? static_cast<double>(crowd->pathPlans() - plansBefore) / static_cast<double>(seconds) : 0;
    state.counters["rest_ms"] = rest * perSecond;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(seconds * kFramesPerSecond);
    state.counters["arrows_in_flight"] = battle.tally.meanArrowsInFlight();
    state.counters["arrows_most"] = battle.tally.mostArrowsInFlight;
    state.counters["allies"] = battle.tally.alliesAlive;
    state.counters["enemies"] = battle.tally.enemiesAlive;
    state.counters["peak_rss_mb"] = static_cast<double>(peakResidentKiB()) / 1024.0;
    if (traceTop) printAllocationSites(static_cast<size_t>(std::max(1, std::atoi(traceTop))));
}
BENCHMARK(BM_Battle)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole battle, to its end or 10 simulated minutes, looked at every frame; the second argument is
// the world's seed, so that a change can be judged on more than one battle.
void BM_BattleToTheEnd(benchmark::State& state) {
    for (auto _ : state) {
        Battle battle(static_cast<int>(state.range(0)), Armies::Scripted,
                      static_cast<uint64_t>(state.range(1)));
        int frames = 0;
        uint64_t fingerprint = 0;
        while (!battle.over() && frames < 600 * kFramesPerSecond) {
            battle.frames(1, true);
            ++frames;
            if (frames % kFramesPerSecond == 0) fingerprint = foldFingerprint(fingerprint, *battle.world);
        }
        fingerprint = foldFingerprint(fingerprint, *battle.world);
        std::fprintf(stderr, "battle fingerprint of seed %lld: %016llx\n",
                     static_cast<long long>(state.range(1)), static_cast<unsigned long long>(fingerprint));
        auto gm = game::GameManager::instance(*battle.world);
        auto ui = game::UIManager::instance(*battle.world);
        const bool won = ui && ui->winUI && ui->winUI->activeSelf();
        state.counters["placed"] = battle.placed;
        state.counters["end_s"] = static_cast<double>(frames) / kFramesPerSecond;
        // 1: the enemy fell (won), -1: lost, 0: undecided after 10 minutes.
        state.counters["outcome"] = !battle.over() ? 0 : (won ? 1 : -1);
        state.counters["deaths"] = battle.tally.deaths;
        state.counters["allies_left"] = battle.tally.alliesAlive;
        state.counters["enemies_left"] = battle.tally.enemiesAlive;
        state.counters["arrows_shot"] = battle.tally.arrowsSeen;
        state.counters["gold"] = gm ? gm->gold : 0;
        state.counters["kills"] = gm ? gm->kill_Count : 0;
    }
}
BENCHMARK(BM_BattleToTheEnd)
    ->Args({500, static_cast<int64_t>(kSeed)})
    ->Args({500, 7})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
