// Loading a scene of N copies of a hero template, as the game's worlds do it (with physics and
// navigation): each iteration replaces the scene with itself, so it pays for taking the old copies
// down as well as for building, waking and enabling the new ones. Once on a bare scene of copies (no
// battle controller to find), once with the copies added to a battlefield.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/core/World.h"

namespace hv {
namespace {

const std::filesystem::path kAssets = HALVICOR_SOURCE_DIR "/assets";

// Writes the scene once per size and kind into the system's temporary folder.
std::filesystem::path sceneWithCopies(int copies, bool onBattlefield) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("halvicor-bench-" + std::string(onBattlefield ? "field-" : "copies-") + std::to_string(copies) +
         ".json");
    nlohmann::json scene = {{"objects", nlohmann::json::array()}};
    if (onBattlefield) {
        std::ifstream in(kAssets / "scenes" / "battlefield_Stage1.json");
        scene = nlohmann::json::parse(in);
    }
    for (int i = 0; i < copies; ++i)
        scene["objects"].push_back({{"template", "GaunYu"},
                                    {"name", "GaunYu (" + std::to_string(i) + ")"},
                                    {"position", {(i % 70) - 35, 0, (i / 70) % 40 - 20}}});
    std::ofstream(file) << scene.dump();
    return file;
}

void loadScene(benchmark::State& state, bool onBattlefield) {
    const int copies = static_cast<int>(state.range(0));
    const std::filesystem::path file = sceneWithCopies(copies, onBattlefield);
    WorldConfig cfg;
    cfg.echoLog = false;
    cfg.assetsDir = kAssets;
    World world(game::gameRegistry(), cfg);
    attachPlatformSystems(world);
    if (!world.loadSceneNow(file.string())) {
        state.SkipWithError("the scene could not be loaded");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(world.loadSceneNow(file.string()));
    state.counters["objects"] = static_cast<double>(world.objectCount());
    state.counters["per copy"] =
        benchmark::Counter(static_cast<double>(copies),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::remove(file);
}

void BM_LoadSceneOfHeroCopies(benchmark::State& s) {
    loadScene(s, false);
}
void BM_LoadBattlefieldWithHeroCopies(benchmark::State& s) {
    loadScene(s, true);
}

BENCHMARK(BM_LoadSceneOfHeroCopies)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBattlefieldWithHeroCopies)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hv

BENCHMARK_MAIN();
