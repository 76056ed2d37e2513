/*
 * Checks a commander's health on one simulated device: how the maximum grows with the level, what
 * shields take off a hit, what a hit and a death set off, and how healing is capped. A fixture
 * helper builds a new world, writes the level, spawns the unit and runs frames; the tests then
 * call damage or healing directly and read the slider, log, animator, audio and screen. The level
 * has to be in place before the spawn, because the maximum is worked out as the unit comes to
 * life.
 */
#include <gtest/gtest.h>

#include "health_test_support.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/FollowCamera.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "rules/HeroLevels.h"

namespace game::test {
namespace {

struct PlayerHealthTest : HealthDevices {
    hv::World* w = nullptr;

    // A single-player commander at `level`, brought to life.
    PlayerHealth* commander(int32_t level = 1) {
        // w moves to the new world on each call, so a test that loops over cases has to set
        // shields and read the log through w after calling this.
        w = &device("A", true);
        gm(*w).level_Count = level;
        auto* p = spawn(*w, "Commander")->getComponent<PlayerHealth>();
        frames();
        return p;
    }
};

TEST_F(PlayerHealthTest, MaximumFollowsTheLevel) {
    struct Case {
        int32_t level;
        float expected;
    };
    for (const Case& c : {Case{1, 250}, Case{5, 474}}) {
        PlayerHealth* p = commander(c.level);
        SCOPED_TRACE(c.level);
        EXPECT_FLOAT_EQ(p->startingHealth, c.expected);
        EXPECT_FLOAT_EQ(p->health(), c.expected) << "the battle starts at the raised maximum";
        EXPECT_FLOAT_EQ(p->healthSlider->maxValue(), c.expected);
        EXPECT_FLOAT_EQ(p->healthSlider->value(), c.expected);
    }
}

TEST_F(PlayerHealthTest, EnablingAgainRevivesAndRaisesTheMaximumOnceMore) {
    PlayerHealth* p = commander(5);
    p->OnDamage(1000, {}, {});
    ASSERT_TRUE(p->dead());
    p->setEnabled(false);
    p->setEnabled(true);
    EXPECT_FALSE(p->dead());
    EXPECT_FLOAT_EQ(p->health(), 474);
    // The raise is applied to the current maximum, not to a stored base value: health returns to
    // the 474 held before, while startingHealth goes through levelHealth a second time.
    EXPECT_FLOAT_EQ(p->startingHealth, levels::levelHealth(474, 5));
    EXPECT_TRUE(p->healthSlider->gameObject().activeSelf());
}

TEST_F(PlayerHealthTest, ShieldsOfThisDeviceReduceHitsWithoutStacking) {
    struct Case {
        bool one, two;
        const char* tag;
        float factor;
    };
    const Case cases[] = {
        {false, false, "Player", 1.0f}, {true, false, "Player", 0.9f},  {false, true, "Player", 0.8f},
        {true, true, "Player", 0.9f},   {true, true, "Untagged", 1.0f},
    };
    // With both shields the first decides: 250 - 100 * 0.9 = 160, not 170 as with the second
    // alone, nor 178 as if both factors were multiplied. Without the Player tag the full 100 is
    // lost, leaving 150.
    for (const Case& c : cases) {
        PlayerHealth* p = commander();
        p->gameObject().setTag(c.tag);
        gm(*w).gameData.ishavingSheildOne = c.one;
        gm(*w).gameData.ishavingSheildTwo = c.two;
        w->log().clear();
        p->OnDamage(100, {}, {});
        SCOPED_TRACE(testing::Message() << c.one << c.two << c.tag);
        EXPECT_FLOAT_EQ(p->health(), 250 - 100 * c.factor);
        EXPECT_EQ(w->log().contains("쉴드 덕분에 데미지를 덜 입었습니다."), c.factor != 1.0f);
    }
}

TEST_F(PlayerHealthTest, AHitFlashesTheScreenShakesTheCameraAndPlaysAHitSound) {
    PlayerHealth* p = commander();
    frames(10);
    p->OnDamage(10, {1, 0, 2}, {0, 0, -1});
    auto& ui = *UIManager::instance(*w);
    const hv::Color flash = ui.bloodScreen->color();
    EXPECT_EQ(flash.r, 1);
    EXPECT_EQ(flash.g, 0);
    EXPECT_GE(flash.a, 0.3f);
    EXPECT_LE(flash.a, 0.4f);
    auto* cam = w->findObjectOfType<hv::FollowCamera>();
    EXPECT_FLOAT_EQ(cam->amplitudeGain(), 2.7f);
    EXPECT_FLOAT_EQ(cam->frequencyGain(), 8);
    EXPECT_TRUE(p->hitEffect->activeSelf());
    EXPECT_EQ(p->hitEffect->position(), (hv::Vec3{1, 0, 2}));
    const std::string& clip = p->playerAudioPlayer->lastClip();
    EXPECT_EQ(clip.rfind("hit", 0), 0u) << clip;
    EXPECT_FLOAT_EQ(p->healthSlider->value(), 240);

    frames(12);  // 0.1 s of game time at the hit-stop's pace and after
    EXPECT_EQ(ui.bloodScreen->color(), hv::Color(0, 0, 0, 0));
}

TEST_F(PlayerHealthTest, DeathStopsTheCommander) {
    PlayerHealth* p = commander();
    bool sawAlive = false;
    // Listeners run before the unit counts as dead, so a handler that asks dead() still gets
    // false.
    p->onDeath.add([&] { sawAlive = !p->dead(); });
    p->OnDamage(500, {}, {});
    EXPECT_TRUE(p->dead());
    EXPECT_TRUE(sawAlive);
    EXPECT_TRUE(w->log().contains("플레이어 죽었다"));
    EXPECT_EQ(p->playerAnimator->triggerCount("Die"), 1);
    EXPECT_FALSE(p->healthSlider->gameObject().activeSelf());
    EXPECT_EQ(p->playerAudioPlayer->lastClip().rfind("death", 0), 0u);
    EXPECT_FALSE(p->getComponent<hv::Collider>()->enabled());

    // The feedback of a hit still runs on a dead commander, but nothing changes.
    p->OnDamage(5, {}, {});
    // Health is not clamped at zero: 250 - 500 = -250, and the later hit of 5 is not subtracted.
    EXPECT_FLOAT_EQ(p->health(), -250);
    EXPECT_EQ(p->playerAnimator->triggerCount("Die"), 1);
}

TEST_F(PlayerHealthTest, HealingUpdatesTheBar) {
    PlayerHealth* p = commander();
    p->setHealth(240);
    p->RestoreHealth(50);
    EXPECT_FLOAT_EQ(p->health(), 250);
    EXPECT_FLOAT_EQ(p->healthSlider->value(), 250);
    // The bar stops at the maximum, 240 + 50 giving 250, but the floating number shows the 50
    // asked for and not the 10 gained.
    EXPECT_EQ(floatingNumbers(*w), std::vector<std::string>{"+50"});
}

}  // namespace
}  // namespace game::test
