// Navigation cost on a 200 x 200 m battlefield with a dozen obstacles: building the mesh, and one
// 1/60 s frame of the crowd for armies of soldiers that re-target every 0.25 s, with the crowd
// stepping at its default 10 Hz and, for comparison, at 30 Hz and at every frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMeshBuilder.h"

namespace hv {
namespace {

constexpr float kHalf = 100.0f;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kRetargetFrames = 15;  // 0.25 s

NavMeshBuilder battlefield(float cellSize) {
    NavMeshSettings settings;
    settings.cellSize = cellSize;
    NavMeshBuilder builder(settings);
    std::vector<Vec3> v = {{-kHalf, 0, -kHalf}, {kHalf, 0, -kHalf}, {kHalf, 0, kHalf}, {-kHalf, 0, kHalf}};
    std::vector<int> i = {0, 2, 1, 0, 3, 2};
    builder.addGroundTriangles(v, i);
    // Castles, barricades and rocks: a dozen boxes of various sizes and turns, fixed layout.
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> pos(-70, 70), size(3, 12), turn(0, 90);
    for (int k = 0; k < 12; ++k)
        builder.addObstacle(
            {{pos(rng), 2, pos(rng)}, Quat::euler(0, turn(rng), 0), {size(rng), 4, size(rng)}});
    return builder;
}

const std::shared_ptr<const NavMesh>& field() {
    static std::shared_ptr<const NavMesh> mesh = battlefield(NavMeshSettings{}.cellSize).build().mesh;
    return mesh;
}

void BM_NavMeshBuild(benchmark::State& state) {
    NavMeshBuilder builder = battlefield(static_cast<float>(state.range(0)) / 100.0f);
    int polygons = 0;
    for (auto _ : state) {
        NavMeshBuildResult r = builder.build();
        if (!r) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        polygons = r.mesh->polygonCount();
        benchmark::DoNotOptimize(r.mesh);
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_NavMeshBuild)->Arg(20)->Arg(25)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(5);

enum class Scenario { Skirmish, Wander };

// Skirmish: two armies start 80 m apart; every soldier walks to an enemy's current position
// (80% melee with stopping distance 1, 20% archers with 5), as the soldiers' path updates do.
// Wander: every soldier is sent to a fresh random point within 20 m, so nobody ever settles.
// Each benchmark iteration is one 1/60 s step, re-targeting included; 2,400 steps = 40 s of battle, in
// which the armies march, meet and crowd around their targets.
void runCrowd(benchmark::State& state, Scenario scenario, bool avoidance, float stepSeconds) {
    const int count = static_cast<int>(state.range(0));
    NavCrowdSettings settings;
    settings.initialCapacity = count;
    settings.stepSeconds = stepSeconds;
    NavCrowd crowd(field(), settings);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<NavAgentId> ids;
    std::vector<int> enemyOf;
    for (int i = 0; i < count; ++i) {
        const bool west = i % 2 == 0;
        NavAgentParams params;
        params.speed = 2 + unit(rng);
        params.avoidance = avoidance;
        params.stoppingDistance = i % 5 == 0 ? 5.0f : 1.0f;
        Vec3 start{(west ? -40.0f : 40.0f) + unit(rng) * 10 - 5, 0, unit(rng) * 120 - 60};
        NavAddResult r = crowd.add(start, params);
        if (r.id.isNull() || !r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        ids.push_back(r.id);
        enemyOf.push_back(static_cast<int>(unit(rng) * static_cast<float>(count / 2)) * 2 + (west ? 1 : 0));
    }
    auto retarget = [&](int i) {
        Vec3 here = crowd.position(ids[static_cast<size_t>(i)]);
        Vec3 target = scenario == Scenario::Skirmish
                          ? crowd.position(ids[static_cast<size_t>(enemyOf[static_cast<size_t>(i)])])
                          : Vec3{std::clamp(here.x + unit(rng) * 40 - 20, -95.0f, 95.0f), 0,
                                 std::clamp(here.z + unit(rng) * 40 - 20, -95.0f, 95.0f)};
        crowd.setDestination(ids[static_cast<size_t>(i)], target);
    };
    for (int i = 0; i < count; ++i)
        retarget(i);

    int frame = 0;
    std::vector<double> frameMicros, steppingMicros;
    for (auto _ : state) {
        uint64_t stepsBefore = crowd.stepCount();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = frame % kRetargetFrames; i < count; i += kRetargetFrames)
            retarget(i);
        crowd.update(kDt);
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        frameMicros.push_back(us);
        if (crowd.stepCount() != stepsBefore) steppingMicros.push_back(us);
        ++frame;
    }
    int walking = 0;
    for (NavAgentId id : ids)
        walking += crowd.velocity(id) == Vec3::zero() ? 0 : 1;
    std::sort(frameMicros.begin(), frameMicros.end());
    double stepping = 0;
    for (double us : steppingMicros)
        stepping += us;
    state.counters["stepping_frame_us"] = steppingMicros.empty() ? 0 : stepping / steppingMicros.size();
    state.counters["p99_us"] = frameMicros[frameMicros.size() * 99 / 100];
    state.counters["worst_us"] = frameMicros.back();
    state.counters["walking_at_end"] = walking;
}

const float kDefaultRate = NavCrowdSettings{}.stepSeconds;
constexpr float k30Hz = 1.0f / 30.0f;
constexpr float k60Hz = 1.0f / 60.0f;
void BM_NavCrowdSkirmish(benchmark::State& state) {
    runCrowd(state, Scenario::Skirmish, true, kDefaultRate);
}
void BM_NavCrowdWander(benchmark::State& state) {
    runCrowd(state, Scenario::Wander, true, kDefaultRate);
}
void BM_NavCrowdSkirmishNoAvoidance(benchmark::State& state) {
    runCrowd(state, Scenario::Skirmish, false, kDefaultRate);
}
void BM_NavCrowdSkirmish30Hz(benchmark::State& state) {
    runCrowd(state, Scenario::Skirmish, true, k30Hz);
}
void BM_NavCrowdSkirmishEveryFrame(benchmark::State& state) {
    runCrowd(state, Scenario::Skirmish, true, k60Hz);
}
void BM_NavCrowdWanderEveryFrame(benchmark::State& state) {
    runCrowd(state, Scenario::Wander, true, k60Hz);
}

BENCHMARK(BM_NavCrowdSkirmish)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(2400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavCrowdWander)->Arg(100)->Arg(300)->Arg(1000)->Iterations(2400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavCrowdSkirmishNoAvoidance)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(2400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavCrowdSkirmish30Hz)->Arg(300)->Arg(1000)->Iterations(2400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavCrowdSkirmishEveryFrame)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(2400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavCrowdWanderEveryFrame)->Arg(300)->Arg(1000)->Iterations(2400)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hv

BENCHMARK_MAIN();
