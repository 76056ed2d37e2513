// Where the commander is placed: within 5 of the spawn point, on the spawn point's height. It has
// no gravity, so a random point below or above would leave it inside the ground or floating.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "battle/GameManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/core/World.h"
#include "rules/GameNames.h"

namespace game {
namespace {

TEST(CommanderSpawn, StandsOnTheSpawnPointsHeightForEverySeed) {
    const auto dir = std::filesystem::temp_directory_path() / "hv-commander-spawn";
    for (uint64_t seed : {1u, 2u, 7u, 13u, 99u}) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        hv::WorldConfig cfg;
        cfg.dataDir = dir;
        cfg.assetsDir = std::filesystem::path(HALVICOR_SOURCE_DIR) / "assets";
        cfg.seed = seed;
        cfg.echoLog = false;
        auto world = std::make_unique<hv::World>(gameRegistry(), cfg);
        hv::attachPlatformSystems(*world);
        pref::IsSinglePlay.write(world->prefs(), true);
        pref::Selected_PlayerCharacter_Name.write(world->prefs(), "GaunYu");
        ASSERT_TRUE(world->loadSceneNow(scene::stage(1)));
        world->tick(1.0f / 60);
        const hv::GameObject* point = world->findWithTag(tag::SpawnPointsPlayer);
        const hv::GameObject* hero = world->find("GaunYu(Clone)");
        ASSERT_TRUE(point && hero) << "seed " << seed;
        EXPECT_FLOAT_EQ(hero->position().y, point->position().y) << "seed " << seed;
        const hv::Vec3 d = hero->position() - point->position();
        EXPECT_LE(std::sqrt(d.x * d.x + d.z * d.z), 5.0f + 1e-4f) << "seed " << seed;
        world.reset();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game
