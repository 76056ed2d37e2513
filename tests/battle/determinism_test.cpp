// A scripted battle with a fixed seed, run twice, must end in the same state to the last bit:
// ordering or floating-point drift that would make two devices disagree shows up here.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/GameManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/TestSupport.h"
#include "platform/input/Joystick.h"
#include "units/LivingEntity.h"

namespace game {
namespace {

// FNV-1a over the bits of every object's pose and every living thing's health, in creation order.
uint64_t hashWorld(hv::World& w) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    w.forEachSceneObject([&](hv::GameObject& o) {
        hv::Vec3 p = o.position();
        hv::Quat q = o.rotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        mix(o.name().data(), o.name().size());
        if (auto* life = o.getComponent<LivingEntity>()) {
            float health = life->health();
            mix(&health, sizeof health);
        }
    });
    const float t = static_cast<float>(w.time().time);
    mix(&t, sizeof t);
    return h;
}

uint64_t runBattle(uint64_t seed) {
    hv::test::TempFolder folder;
    hv::WorldConfig c = hv::test::quietConfig();
    c.assetsDir = HALVICOR_SOURCE_DIR "/assets";
    c.dataDir = folder.path();
    c.seed = seed;
    hv::World w(gameRegistry(), c);
    hv::attachPlatformSystems(w);
    pref::IsSinglePlay.write(w.prefs(), true);
    pref::PlayingStageNo.write(w.prefs(), 3);
    pref::Selected_PlayerCharacter_Name.write(w.prefs(), "ZhoWoon");
    EXPECT_TRUE(w.loadSceneNow("battlefield_Stage3"));
    auto* stick =
        w.findWithTag("Joystick") ? w.findWithTag("Joystick")->getComponent<hv::Joystick>() : nullptr;
    EXPECT_NE(stick, nullptr);
    for (int frame = 0; frame < 600; ++frame) {
        if (stick) stick->setAxes(std::sin(frame * 0.05f), std::cos(frame * 0.031f));
        if (auto gm = GameManager::instance(w); gm && frame % 97 == 10) gm->Push_A_Btn();
        if (auto gm = GameManager::instance(w); gm && frame == 200) gm->Push_B_Btn();
        w.tick(1.0f / 60);
    }
    return hashWorld(w);
}

TEST(Determinism, TheSameBattleWithTheSameSeedEndsTheSame) {
    const uint64_t first = runBattle(42);
    EXPECT_EQ(runBattle(42), first);
    EXPECT_NE(runBattle(43), first) << "the seed reaches the battle (the commander's spawn point)";
}

}  // namespace
}  // namespace game
