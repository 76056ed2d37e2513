// A battle of 500 spawned soldiers (both sides, mixed kinds) on a single-player battlefield, one core:
// the cost of one simulated second split into the soldiers' behaviour, physics queries, navigation
// and the rest of the frame, the real-time factor, and the heap allocations per frame once the
// armies are engaged.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchBattle.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "rules/GameNames.h"
#include "units/EnemyMulti.h"
#include "units/EnemySpawner.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerSecond = 60;

// Kinds in the mix, out of 20: sword 8, archer 4, nurse 3, hammer 5.
const std::vector<std::string>& mix() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> k;
        for (int i = 0; i < 8; ++i)
            k.emplace_back("Multi_Sword");
        for (int i = 0; i < 4; ++i)
            k.emplace_back("Multi_ArrowMan");
        for (int i = 0; i < 3; ++i)
            k.emplace_back("Multi_Nurse");
        for (int i = 0; i < 5; ++i)
            k.emplace_back("Multi_Hammer");
        return k;
    }();
    return kinds;
}

struct Battle {
    // The world's default seed, as this benchmark always had.
    bench::BenchBattlefield field{"halvicor-soldiers-bench", 1};
    hv::World* world = field.world.get();

    explicit Battle(int soldiers) {
        if (auto* spawner = world->findObjectOfType<game::EnemySpawner>()) spawner->spawnCount = 0;
        const auto& kinds = mix();
        const int perSide = soldiers / 2;
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < perSide; ++i) {
                hv::GameObject* original = world->findTemplate(kinds[static_cast<size_t>(i) % kinds.size()]);
                const float x = (side == 0 ? -1.0f : 1.0f) * (4.0f + static_cast<float>(i % 5) * 1.6f);
                const float z = -20.0f + static_cast<float>(i / 5) * 0.8f;
                hv::GameObject* o = world->instantiate(*original, {x, 0, z}, hv::Quat::identity());
                o->setLayer(side == 0 ? game::layer::Player : game::layer::Enemy);
            }
        for (int i = 0; i < 3 * kFramesPerSecond; ++i)  // the armies meet
            world->tick(kFrame);
    }
};

void BM_SoldiersBattle(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    hv::World& w = *battle.world;
    hv::Physics& physics = *hv::Physics::of(w);
    w.setTimingEnabled(true);
    w.resetTimings();
    physics.resetTimings();
    const uint64_t allocationsBefore = bench::allocationCount();
    uint64_t seconds = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerSecond; ++i)
            w.tick(kFrame);
        ++seconds;
    }
    const uint64_t allocations = bench::allocationCount() - allocationsBefore;
    const auto& t = w.timings();
    const auto& q = physics.timings();
    const double perSecond = 1000.0 / static_cast<double>(seconds);  // ms per simulated second
    const double queries = q.querySeconds;
    const double behaviour = t.updates + t.scheduled + t.lateUpdates + q.contactSeconds - queries;
    const double navigation = t.systems;
    const double rest = t.total - behaviour - queries - navigation;
    state.counters["behaviour_ms"] = behaviour * perSecond;
    state.counters["queries_ms"] = queries * perSecond;
    state.counters["navigation_ms"] = navigation * perSecond;
    state.counters["rest_ms"] = rest * perSecond;
    state.counters["queries_per_s"] = static_cast<double>(q.queries) / static_cast<double>(seconds);
    state.counters["realtime_x"] = t.total > 0 ? static_cast<double>(seconds) / t.total : 0;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(seconds * kFramesPerSecond);
    int alive = 0;
    w.forEachSceneObject([&](hv::GameObject& o) {
        if (auto* s = o.getComponent<game::EnemyMulti>(); s && !s->dead()) ++alive;
    });
    state.counters["soldiers"] = alive;
}
BENCHMARK(BM_SoldiersBattle)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
