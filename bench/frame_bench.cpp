// Frame time of the battle on Mesa's software rasteriser, offscreen at 1280x720: 1,000 soldiers on
// the field with their health bars, 50 arrows in the air, the full battle screen, the follow camera
// as in play. The client's draw (culled to the view, far models in less detail, one instanced draw
// per mesh) side by side with a naive full-detail instanced draw of every model. Reports the median
// and 95th percentile frame, the allocations and glyph runs rasterised per steady frame, and the
// processor time the rasteriser's threads spent per frame (which the machine's load does not
// change, unlike the wall-clock frame). LP_NUM_THREADS (rasteriser threads) is 2 unless set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "app/GameTypes.h"
#include "client/MeshLibrary.h"
#include "client/OffscreenRenderer.h"
#include "client/Png.h"
#include "client/SceneView.h"
#include "client/UiActions.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/render/Model.h"
#include "platform/ui/Slider.h"
#include "rules/GameNames.h"

namespace {

using namespace hv;

struct Battle {
    std::unique_ptr<World> world;
    std::unique_ptr<client::OffscreenRenderer> renderer;

    Battle() {
        WorldConfig cfg;
        cfg.dataDir = std::filesystem::temp_directory_path() / "halvicor-frame-bench";
        std::filesystem::remove_all(cfg.dataDir);
        std::filesystem::create_directories(cfg.dataDir);
        cfg.assetsDir = HALVICOR_SOURCE_ASSETS;
        cfg.echoLog = false;
        world = app::makeWorldFactory(game::gameRegistry())(cfg);
        game::pref::IsSinglePlay.write(world->prefs(), true);
        game::pref::Selected_PlayerCharacter_Name.write(world->prefs(), "GaunYu");
        world->loadSceneNow(game::scene::stage(1));
        world->tick(1.0f / 60);
        if (GameObject* close = client::findPath(*world, "Canvas/Mission/Close"))
            client::pressControl(*close);
        for (int i = 0; i < 90; ++i)
            world->tick(1.0f / 60);
        // Two armies facing each other across the middle of the field.
        Random& rng = world->random();
        for (int i = 0; i < 1000; ++i) {
            const bool own = i % 2 == 0;
            GameObject* o = world->createObject("Soldier");
            o->setLayer(own ? 9 : 10);
            o->setPosition(
                {(own ? -1.0f : 1.0f) * (2 + rng.range(0.0f, 28.0f)), 0, rng.range(-22.0f, 22.0f)});
            o->setRotation(Quat::euler(0, own ? 90.0f : -90.0f, 0));
            auto* m = o->addComponent<Model>();
            m->shape = "figure";
            m->size = {1, 1.6f, 1};
            m->color = own ? Color{0.3f, 0.45f, 0.7f, 1} : Color{0.7f, 0.3f, 0.25f, 1};
            m->weapon = i % 3 == 0 ? "spear" : "sword";
            o->addComponent<Animator>()->setFloat("speedv", 3);
            GameObject* bar = world->createObject("HealthBar", o);
            bar->setLocalPosition({0, 2.2f, 0});
            auto* s = bar->addComponent<Slider>();
            s->setMaxValue(100);
            s->setValue(static_cast<float>(30 + i % 70));
        }
        for (int i = 0; i < 50; ++i) {
            GameObject* o = world->createObject("CrossBow_Arrow_Enemy");
            o->setPosition({rng.range(-20.0f, 20.0f), rng.range(1.0f, 4.0f), rng.range(-15.0f, 15.0f)});
            o->setRotation(Quat::euler(-10, rng.range(0.0f, 360.0f), 0));
            auto* m = o->addComponent<Model>();
            m->shape = "arrow";
            m->color = {0.5f, 0.35f, 0.2f, 1};
            m->accent = {0.8f, 0.8f, 0.85f, 1};
        }
        world->tick(1.0f / 60);
        std::string error;
        renderer = client::OffscreenRenderer::create(error);
        if (!renderer) std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
    }
};

// Nanoseconds on a processor of every thread of this process whose name starts with `prefix`
// (Mesa names its rasteriser threads "llvmpipe-N"), from the scheduler's statistics.
uint64_t threadCpuNanoseconds(const std::string& prefix) {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.rfind(prefix, 0) != 0) continue;
        uint64_t ns = 0;
        if (std::ifstream(task.path() / "schedstat") >> ns) total += ns;
    }
    return total;
}

Battle& battle() {
    static Battle b;
    return b;
}

void frames(benchmark::State& state, bool naive) {
    Battle& b = battle();
    if (!b.renderer) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    auto& opts = b.renderer->frame().sceneOptions();
    opts.cull = !naive;
    opts.levelOfDetail = !naive;
    // Warm: every text and buffer made once.
    for (int i = 0; i < 5; ++i) {
        b.world->tick(1.0f / 60);
        b.renderer->draw(*b.world, 1280, 720);
    }
    std::vector<double> ms;
    ms.reserve(4096);
    const uint64_t raster0 = threadCpuNanoseconds("llvmpipe");
    const uint64_t alloc0 = bench::allocationCount();
    const uint64_t glyphs0 = b.renderer->frame().shaper().rasterisedRuns();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.renderer->draw(*b.world, 1280, 720);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const uint64_t allocs = bench::allocationCount() - alloc0;
    const uint64_t rasterNs = threadCpuNanoseconds("llvmpipe") - raster0;
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) {
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * ms.size()))];
    };
    state.counters["p50_ms"] = pct(0.5);
    state.counters["p95_ms"] = pct(0.95);
    state.counters["allocs/frame"] =
        static_cast<double>(allocs) / static_cast<double>(std::max<size_t>(1, ms.size()));
    state.counters["raster_cpu_ms"] =
        static_cast<double>(rasterNs) / 1e6 / static_cast<double>(std::max<size_t>(1, ms.size()));
    state.counters["glyph_runs/frame"] =
        static_cast<double>(b.renderer->frame().shaper().rasterisedRuns() - glyphs0) /
        static_cast<double>(std::max<size_t>(1, ms.size()));
    const auto& s = b.renderer->frame().stats();
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["instances"] = static_cast<double>(s.instances);
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["models"] = static_cast<double>(s.scene.models);
    state.counters["culled"] = static_cast<double>(s.scene.culled);
    state.counters["far"] = static_cast<double>(s.scene.far);
    state.counters["distant"] = static_cast<double>(s.scene.distant);
}

// A change of the drawing measured against the draw without it, frame by frame in one process:
// the even frames with `change` set, the odd ones without, so the machine's load weighs on both
// alike. Reports each side's median frame and rasteriser time per frame.
template <typename Set>
void alternating(benchmark::State& state, Set set) {
    Battle& b = battle();
    if (!b.renderer) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    b.renderer->frame().sceneOptions() = client::SceneOptions{};
    for (int i = 0; i < 5; ++i) {
        set(*b.renderer, i % 2 == 0);
        b.renderer->draw(*b.world, 1280, 720);
    }
    std::vector<double> ms[2];
    uint64_t rasterNs[2] = {0, 0};
    ms[0].reserve(4096);
    ms[1].reserve(4096);
    int frame = 0;
    for (auto _ : state) {
        const int side = frame++ % 2;
        set(*b.renderer, side == 0);
        const uint64_t r0 = threadCpuNanoseconds("llvmpipe");
        const auto t0 = std::chrono::steady_clock::now();
        b.renderer->draw(*b.world, 1280, 720);
        ms[side].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        rasterNs[side] += threadCpuNanoseconds("llvmpipe") - r0;
    }
    set(*b.renderer, true);
    const char* names[2] = {"with", "without"};
    for (int side = 0; side < 2; ++side) {
        std::sort(ms[side].begin(), ms[side].end());
        const double n = static_cast<double>(std::max<size_t>(1, ms[side].size()));
        state.counters[std::string(names[side]) + "_p50_ms"] =
            ms[side].empty() ? 0.0 : ms[side][ms[side].size() / 2];
        state.counters[std::string(names[side]) + "_raster_cpu_ms"] =
            static_cast<double>(rasterNs[side]) / 1e6 / n;
    }
}

void BM_GroundFirst(benchmark::State& state) {
    alternating(state,
                [](client::OffscreenRenderer& r, bool on) { r.frame().sceneOptions().groundFirst = on; });
}

void BM_BattleFrame(benchmark::State& state) {
    frames(state, false);
}
void BM_BattleFrameNaive(benchmark::State& state) {
    frames(state, true);
}
// The main thread's walk over the battle before anything is drawn: the models' parts, the bars and
// the texts of the frame, read from the world (no OpenGL).
void BM_BattleCollect(benchmark::State& state) {
    Battle& b = battle();
    client::SceneView view;
    const client::CameraView cam = client::cameraOf(*b.world, 1280, 720);
    const client::SceneOptions opts;
    for (auto _ : state) {
        view.collect(*b.world, cam, opts);
        benchmark::DoNotOptimize(view.batches.count());
    }
    state.counters["instances"] = static_cast<double>(view.batches.count());
    state.counters["marks"] = static_cast<double>(view.marks.size());
    // What reaches the rasteriser: the triangles that face the camera, and how many of them cover
    // less than 4 pixels (each costs about as much to set up and bin as a large one).
    const client::MeshLibrary meshes = client::MeshLibrary::build();
    size_t front = 0, tiny = 0;
    for (size_t p = 0; p < client::kPrimCount; ++p) {
        const client::MeshRange& range = meshes.ranges[p];
        for (const client::InstanceData& instance : view.batches.lists[p]) {
            client::Mat4 model;
            std::copy(instance.transform, instance.transform + 16, model.m.begin());
            const client::Mat4 mvp = cam.viewProjection * model;
            for (int32_t t = 0; t + 2 < range.count; t += 3) {
                float x[3], y[3];
                bool inFront = true;
                for (int v = 0; v < 3; ++v) {
                    const float* at = meshes.vertices[static_cast<size_t>(range.first + t + v)].position;
                    const auto c = mvp.transform4({at[0], at[1], at[2]});
                    inFront = inFront && c[3] > 0.3f;
                    x[v] = (c[0] / c[3] * 0.5f + 0.5f) * 1280;
                    y[v] = (c[1] / c[3] * 0.5f + 0.5f) * 720;
                }
                const float area = ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) * 0.5f;
                if (!inFront || !(area > 0)) continue;
                ++front;
                tiny += area < 4;
            }
        }
    }
    state.counters["front_triangles"] = static_cast<double>(front);
    state.counters["under_4px"] = static_cast<double>(tiny);
}

BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BattleFrameNaive)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BattleCollect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroundFirst)->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace

// `--shot=FILE` writes the measured frame as a PNG first, to look at what is measured.
bool writeShot(const std::string& file) {
    Battle& b = battle();
    if (!b.renderer) return false;
    for (int i = 0; i < 5; ++i)
        b.renderer->draw(*b.world, 1280, 720);
    std::string error;
    if (!client::writePng(file, b.renderer->capture(*b.world, 1280, 720), error)) {
        std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::string shotFlag = "--shot=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(shotFlag, 0) == 0) {
            if (!writeShot(std::string(argv[i]).substr(shotFlag.size()))) return 1;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            --i;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
