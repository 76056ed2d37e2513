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
#include "support/ScriptedBattle.h"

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

// The scripted battle's ranks (game::scripted::placeRanks) with archers where archerBehind says and
// every other kind in turn in the files in front of them. Returns how many were placed.
inline int placeArchersBehind(hv::World& w, int soldiers) {
    const auto& front = frontMix();
    size_t next = 0;
    return game::scripted::placeRanks(w, soldiers, [&](int i) {
        if (i == 0) next = 0;  // each side takes the front kinds from the first
        return archerBehind(i % 5, i / 5) ? "Multi_ArrowMan" : front[next++ % front.size()];
    });
}

}  // namespace bench
