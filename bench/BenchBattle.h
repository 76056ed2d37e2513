// The battlefield the battle benchmarks play on: a world of its own in a throwaway data folder,
// stage 1 of the single-player game with the commander "GaunYu", and ways to put armies on it.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/core/World.h"
#include "rules/GameNames.h"

namespace bench {

struct BenchBattlefield {
    std::filesystem::path data;
    std::unique_ptr<hv::World> world;

    // `name` tells the data folders of the benchmarks apart.
    BenchBattlefield(const std::string& name, uint64_t seed) {
        data = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        hv::WorldConfig c;
        c.deviceName = "bench";
        c.echoLog = false;
        // Nobody reads the log here: a short memory of lines, reused once full, as a long
        // session's is.
        c.logLinesKept = 256;
        c.assetsDir = HALVICOR_SOURCE_DIR "/assets";
        c.dataDir = data;
        c.seed = seed;
        world = std::make_unique<hv::World>(game::gameRegistry(), c);
        hv::attachPlatformSystems(*world);
        auto& prefs = world->prefs();
        game::pref::IsSinglePlay.write(prefs, true);
        game::pref::PlayingStageNo.write(prefs, 1);
        game::pref::Selected_PlayerCharacter_Name.write(prefs, std::string("GaunYu"));
        world->loadSceneNow("battlefield_Stage1");
    }
    ~BenchBattlefield() {
        world.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    BenchBattlefield(const BenchBattlefield&) = delete;
    BenchBattlefield& operator=(const BenchBattlefield&) = delete;
};

// Kinds of the front files, taken in turn: every kind but archers.
inline const std::array<const char*, 12>& frontMix() {
    static const std::array<const char*, 12> front = {
        "Multi_Sword",  "Multi_Hammer", "Multi_Magic", "Multi_Sword",  "Multi_Nurse", "Multi_Sword",
        "Multi_Hammer", "Multi_Magic",  "Multi_Sword", "Multi_Hammer", "Multi_Nurse", "Multi_Magic"};
    return front;
}

// Whether the soldier at `file` (0 nearest the middle of the field) of rank `rank` is an archer: the
// last file of every rank and the file before it in every second rank, 3 soldiers in 10. The archers
// stand behind their front ranks and shoot over them, so that both sides keep about 50 arrows in
// flight while most of the 500 still fight (three archers in five kept about 84).
inline bool archerBehind(int file, int rank) {
    return file == 4 || (file == 3 && rank % 2 == 0);
}

// Places `soldiers` spawned soldiers, half a side, in ranks of five either side of the middle of the
// field as the scripted battle does (x from 4 to 10.4 units out, z from -20 to 20): archers where
// archerBehind says, every other kind in turn in the files in front of them. Returns how many were
// placed.
inline int placeArchersBehind(hv::World& w, int soldiers) {
    const auto& front = frontMix();
    const int perSide = soldiers / 2;
    const int rows = (perSide + 4) / 5;
    const float rowGap = rows > 1 ? 40.0f / static_cast<float>(rows - 1) : 0.0f;
    int placed = 0;
    for (int side = 0; side < 2; ++side) {
        size_t next = 0;
        for (int i = 0; i < perSide; ++i) {
            const int file = i % 5;
            const char* kind = archerBehind(file, i / 5) ? "Multi_ArrowMan" : front[next++ % front.size()];
            hv::GameObject* original = w.findTemplate(kind);
            if (!original) continue;
            const float x = (side == 0 ? -1.0f : 1.0f) * (4.0f + static_cast<float>(file) * 1.6f);
            const float z = -20.0f + static_cast<float>(i / 5) * rowGap;
            const hv::Quat facing = hv::Quat::euler(0, side == 0 ? 90.0f : -90.0f, 0);
            hv::GameObject* o = w.instantiate(*original, {x, 0, z}, facing);
            o->setLayer(side == 0 ? game::layer::Player : game::layer::Enemy);
            ++placed;
        }
    }
    return placed;
}

}  // namespace bench
