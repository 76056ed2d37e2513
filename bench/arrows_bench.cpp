// Cost of the battle's arrows in a frame at 60 Hz: about 50 arrows in flight over a field of 200
// units (each a body volume and a living thing), as a volley-heavy battle has them. Two loads:
//   InFlight: the arrows fly over the units' heads and hit nothing (the steady cost of flying
//     arrows: physics, trigger pairs, delayed removal calls); allocations per frame in that state.
//   Volleys: arrows are shot into the units and replaced as they vanish, so every frame creates and
//     removes some (the cost of a shot, a hit and a removal included).
//   FieldWithoutArrows: the same field alone, to subtract.
// Run on a Release build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "AllocationCounter.h"
#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "rules/GameNames.h"
#include "units/ArrowCtrl.h"
#include "units/LivingEntity.h"

namespace game {
namespace {

constexpr int kUnits = 200;
constexpr int kArrows = 50;
constexpr float kFrame = 1.0f / 60;

struct Field {
    hv::World world;
    hv::GameObject* arrowTemplate = nullptr;
    std::vector<hv::Ref<hv::GameObject>> arrows;
    int shot = 0;

    static hv::WorldConfig config() {
        hv::WorldConfig c;
        c.echoLog = false;
        c.assetsDir = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
        return c;
    }

    Field() : world(gameRegistry(), config()) {
        hv::attachPlatformSystems(world);
        world.prefs().setString("IsSinglePlay", "true");
        arrowTemplate = world.findTemplate(templates::CrossBowArrow);
        // Ten rows of twenty units, two units apart, on "Enemy".
        for (int i = 0; i < kUnits; ++i) {
            hv::GameObject* o = world.createObject("Unit");
            o->setLayer(layer::Enemy);
            o->setPosition({static_cast<float>(i % 20) * 2 - 20, 0, static_cast<float>(i / 20) * 2 + 5});
            o->addComponent<hv::CapsuleCollider>()->setCenter({0, 1, 0});
            auto* e = o->addComponent<LivingEntity>();
            e->startingHealth = 1e9f;
            e->setHealth(1e9f);
        }
        arrows.reserve(kArrows);
    }

    // One arrow from behind the rows' near edge, at head height `y`, flying along +z.
    void shoot(float y) {
        const float x = static_cast<float>(shot++ % kArrows) * 0.8f - 20;
        hv::GameObject* a = world.instantiate(*arrowTemplate, {x, y, 0}, hv::Quat());
        a->setLayer(layer::Player);
        arrows.emplace_back(a);
    }
    void refill(float y) {
        std::erase_if(arrows, [](const hv::Ref<hv::GameObject>& r) { return !r; });
        while (static_cast<int>(arrows.size()) < kArrows)
            shoot(y);
    }
};

// The same field without arrows: what the arrows add is the difference.
void BM_FieldWithoutArrows(benchmark::State& state) {
    Field f;
    for (int i = 0; i < 30; ++i)
        f.world.tick(kFrame);
    const uint64_t before = bench::allocationCount();
    uint64_t frames = 0;
    for (auto _ : state) {
        f.world.tick(kFrame);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_FieldWithoutArrows)->Unit(benchmark::kMicrosecond);

void BM_ArrowsInFlight(benchmark::State& state) {
    Field f;
    // High enough to pass over every unit; long-lived, so none is removed while measured.
    f.arrowTemplate->getComponent<ArrowCtrl>()->destroyTime = 1e6f;
    f.refill(10);
    for (int i = 0; i < 30; ++i)
        f.world.tick(kFrame);
    const uint64_t before = bench::allocationCount();
    uint64_t frames = 0;
    for (auto _ : state) {
        f.world.tick(kFrame);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames);
    state.counters["arrows"] = static_cast<double>(f.arrows.size());
}
BENCHMARK(BM_ArrowsInFlight)->Unit(benchmark::kMicrosecond);

void BM_ArrowVolleys(benchmark::State& state) {
    Field f;
    f.refill(1);
    for (int i = 0; i < 30; ++i) {
        f.world.tick(kFrame);
        f.refill(1);
    }
    const uint64_t before = bench::allocationCount();
    const int shotBefore = f.shot;
    uint64_t frames = 0;
    for (auto _ : state) {
        f.world.tick(kFrame);
        f.refill(1);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames);
    state.counters["shots/frame"] = static_cast<double>(f.shot - shotBefore) / static_cast<double>(frames);
}
BENCHMARK(BM_ArrowVolleys)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game

BENCHMARK_MAIN();
