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

// The clash of a battle: every soldier (a body capsule and the trigger sphere it attacks through)
// takes a step in every physics step, the two sides pressing into each other across a narrow front,
// as in the battle benchmark's first minute. Args: soldiers, the broadphase margin in hundredths.
void BM_PhysicsClash(benchmark::State& state) {
    PhysicsWorld::Settings settings;
    settings.fatMargin = static_cast<float>(state.range(1)) / 100.0f;
    PhysicsWorld world(settings);
    const int soldiers = static_cast<int>(state.range(0));
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> jitter(-0.03f, 0.03f);
    struct Soldier {
        VolumeId body, reach;
        Vec3 p;
        float towards;
    };
    std::vector<Soldier> army;
    for (int i = 0; i < soldiers; ++i) {
        const int side = i % 2;
        const int rank = i / 2;
        Vec3 p{(side ? 1.0f : -1.0f) * (1.0f + static_cast<float>(rank % 5) * 1.2f), 0,
               -20.0f + static_cast<float>(rank / 5) * 40.0f / static_cast<float>(soldiers / 10 + 1)};
        const int layer = side ? 10 : 9;
        const ObjectId owner{static_cast<uint32_t>(i + 1), 1};
        Soldier s;
        s.p = p;
        s.towards = side ? -1.0f : 1.0f;
        s.body = world.addVolume(VolumeDesc::capsule({0, 0.9f, 0}, 0.45f, 1.8f).onLayer(layer).ownedBy(owner),
                                 {p, Quat::identity(), Vec3::one()});
        s.reach =
            world.addVolume(VolumeDesc::sphere({0, 0.9f, 0}, 1.3f).trigger().onLayer(layer).ownedBy(owner),
                            {p, Quat::identity(), Vec3::one()});
        army.push_back(s);
    }
    auto stepAll = [&]() {
        for (Soldier& s : army) {
            // Press on up to the middle, then jostle there.
            if (s.p.x * s.towards < 0.6f) s.p.x += s.towards * 0.07f;
            s.p.x += jitter(rng);
            s.p.z += jitter(rng);
            const Pose pose{s.p, Quat::identity(), Vec3::one()};
            world.setVolumePose(s.body, pose);
            world.setVolumePose(s.reach, pose);
        }
        world.step(0.02f);
    };
    for (int i = 0; i < 200; ++i)
        stepAll();
    size_t events = 0;
    const size_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        stepAll();
        events += world.triggerEvents().size();
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocs/step"] = static_cast<double>(bench::allocationCount() - allocationsBefore) / steps;
    state.counters["contacts/step"] = static_cast<double>(events) / steps;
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
BENCHMARK(BM_PhysicsClash)
    ->ArgNames({"soldiers", "margin"})
    ->Args({500, 0})
    ->Args({500, 10})
    ->Args({500, 30})
    ->Args({500, 60})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsQueriesOnly)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepOnly)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsRaycast)->Arg(1000)->Arg(3000);

}  // namespace
}  // namespace hv

BENCHMARK_MAIN();
