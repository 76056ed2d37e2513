// A device of the whole game for the client's tests: the game's registry, the program's systems,
// a fresh data folder, a fixed seed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/GameTypes.h"
#include "data/PrefKeys.h"
#include "game/GameProduct.h"
#include "game/GameTypes.h"
#include "platform/core/World.h"
#include "rules/GameNames.h"

namespace hv::client::test {

struct ClientTestWorld {
    std::filesystem::path dir;
    std::unique_ptr<World> world;

    // `systemLanguage` is the device's, which the game's texts start in.
    explicit ClientTestWorld(const std::string& name, const std::string& systemLanguage = "English") {
        dir =
            std::filesystem::temp_directory_path() / ("hv-client-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        WorldConfig cfg;
        cfg.dataDir = dir / "data";
        cfg.assetsDir = std::filesystem::path(HALVICOR_SOURCE_DIR) / "assets";
        cfg.seed = 7;
        cfg.echoLog = false;
        cfg.systemLanguage = systemLanguage;
        cfg.product = game::gameProduct();
        world = app::makeWorldFactory(game::gameRegistry())(cfg);
    }
    ~ClientTestWorld() {
        world.reset();
        std::filesystem::remove_all(dir);
    }
    // A battle of `stage` with `hero`, as the lobby leaves the stored choices.
    bool battle(int stage, const std::string& hero) {
        game::pref::IsSinglePlay.write(world->prefs(), true);
        game::pref::PlayingStageNo.write(world->prefs(), stage);
        game::pref::Selected_PlayerCharacter_Name.write(world->prefs(), hero);
        return world->loadSceneNow(game::scene::stage(stage));
    }
};

}  // namespace hv::client::test
