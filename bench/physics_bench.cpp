// Cost of one fixed physics step of a battle-sized scene: some units walk (their volumes are
// re-posed), behaviours ask sphere overlaps around themselves, then the world steps and reports
// trigger contacts. Run on a Release build.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "platform/physics/PhysicsWorld.h"

namespace hv {
namespace {

constexpr size_t kQueries = 300;

struct Scene {
    PhysicsWorld world;
    std::vector<VolumeId> volumes;
    std::vector<Vec3> positions;
    std::mt19937 rng{2024};
    float field;
    size_t stepIndex = 0;

    Scene(int count, float cellSize, float fieldSize) : world(settings(cellSize)), field(fieldSize) {
        std::uniform_real_distribution<float> across(-field / 2, field / 2);
        for (int i = 0; i < count; ++i) {
            Vec3 p{across(rng), 0, across(rng)};
            int layer = i % 3 == 0 ? 0 : (i % 3 == 1 ? 9 : 10);
            // Half are unit bodies (capsules), half the trigger spheres soldiers attack through.
            VolumeDesc d = i % 2 ? VolumeDesc::capsule({0, 1, 0}, 0.5f, 2).onLayer(layer)
                                 : VolumeDesc::sphere({0, 1, 0}, 1.5f).trigger().onLayer(layer);
            d.owner = ObjectId{static_cast<uint32_t>(i / 2 + 1), 1};
            volumes.push_back(world.addVolume(d, {p, Quat::identity(), Vec3::one()}));
            positions.push_back(p);
        }
    }

    static PhysicsWorld::Settings settings(float cellSize) {
        PhysicsWorld::Settings s;
        s.cellSize = cellSize;
        return s;
    }

    // A tenth of the volumes walk a step of up to 0.2 units (10 units per second at 0.02 s).
    void moveSome() {
        std::uniform_real_distribution<float> stride(-0.2f, 0.2f);
        size_t n = volumes.size(), moving = n / 10;
        for (size_t k = 0; k < moving; ++k) {
            size_t i = (stepIndex * moving + k) % n;
            Vec3& p = positions[i];
            p.x = std::clamp(p.x + stride(rng), -field / 2, field / 2);
            p.z = std::clamp(p.z + stride(rng), -field / 2, field / 2);
            world.setVolumePose(volumes[i], {p, Quat::identity(), Vec3::one()});
        }
        ++stepIndex;
    }

    // Soldiers look around themselves: each step a different 300 of them, on the other side's
    // layer. Repeating one fixed set of queries would let the branch predictor learn it.
    size_t askAround(std::vector<VolumeId>& found) {
        size_t hits = 0, n = positions.size();
        for (size_t q = 0; q < kQueries; ++q) {
            size_t i = (stepIndex * kQueries + q * 7) % n;
            uint32_t mask = i % 2 ? (1u << 9) : (1u << 10);
            hits += world.overlapSphere(positions[i] + Vec3{0, 1, 0}, 10, mask, found);
        }
        return hits;
    }

    // What the scene layer does before each step: push every volume's pose, moved or not.
    void pushAll() {
        for (size_t i = 0; i < volumes.size(); ++i)
            world.setVolumePose(volumes[i], {positions[i], Quat::identity(), Vec3::one()});
    }
};

void runStep(Scene& scene, std::vector<VolumeId>& found, size_t& hits, bool pushAll) {
    scene.moveSome();
    if (pushAll) scene.pushAll();
    hits += scene.askAround(found);
    scene.world.step(0.02f);
}

// Args: volume count, broadphase cell size, field edge, whether every pose is pushed each step.
void BM_PhysicsStep(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)),
                static_cast<float>(state.range(2)));
    std::vector<VolumeId> found;
    size_t hits = 0;
    // Warm up until every bucket and scratch buffer has reached its working size.
    for (int i = 0; i < 500; ++i)
        runStep(scene, found, hits, state.range(3) != 0);
    hits = 0;
    size_t events = 0;
    size_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        runStep(scene, found, hits, state.range(3) != 0);
        events += scene.world.triggerEvents().size();
        benchmark::DoNotOptimize(found.data());
    }
    double steps = static_cast<double>(state.iterations());
    state.counters["allocs/step"] = static_cast<double>(bench::allocationCount() - allocationsBefore) / steps;
    state.counters["hits/query"] = static_cast<double>(hits) / steps / kQueries;
    state.counters["contacts/step"] = static_cast<double>(events) / steps;
}

// The parts alone, at the default cell size.
void BM_PhysicsQueriesOnly(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 8, 200);
    std::vector<VolumeId> found;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.askAround(found));
        ++scene.stepIndex;
    }
}

void BM_PhysicsStepOnly(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 8, 200);
    for (auto _ : state) {
        scene.moveSome();
        scene.world.step(0.02f);
    }
}

void BM_PhysicsRaycast(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 8, 200);
    std::vector<RaycastHit> hits;
    size_t q = 0;
    for (auto _ : state) {
        Vec3 o = scene.positions[q++ * 7 % scene.positions.size()] + Vec3{0, 1, 0};
        scene.world.raycastAll(o, {1, 0, 0.3f}, 30, PhysicsWorld::kAllLayers, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}

BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"volumes", "cell", "field", "pushAll"})
    ->Args({1000, 8, 200, 0})
    ->Args({3000, 8, 200, 0})
    ->Args({10000, 8, 200, 0})
    ->Args({1000, 8, 200, 1})
    ->Args({3000, 8, 200, 1})
    ->Args({1000, 4, 200, 0})
    ->Args({3000, 4, 200, 0})
    ->Args({1000, 16, 200, 0})
    ->Args({1000, 8, 60, 0})  // the whole army packed into a small battle front
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsQueriesOnly)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepOnly)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsRaycast)->Arg(1000)->Arg(3000);

}  // namespace
}  // namespace hv

BENCHMARK_MAIN();
