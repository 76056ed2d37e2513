/*
 * Checks the life of one `LivingEntity`: hits, healing, death and its listeners, revival, the
 * brief slow-down after a hit, and where its floating number appears. The fixture's device plays
 * alone and so decides health itself, while one test uses a device that does not decide and may
 * only show numbers. The soldier starts with 30 health, on which the expected values rest. Health,
 * time scale and the numbers on screen are all read from the same world, so tests that count
 * numbers depend on what was shown before.
 */
#include <gtest/gtest.h>

#include <functional>

#include "health_test_support.h"
#include "platform/camera/FollowCamera.h"
#include "platform/ui/ScreenPoint.h"

namespace game::test {
namespace {

struct LivingEntityTest : HealthDevices {
    hv::World* w = nullptr;
    LivingEntity* soldier = nullptr;

    void SetUp() override {
        w = &device("A", true);
        soldier = spawn(*w, "Soldier")->getComponent<LivingEntity>();
        frames();
    }
};

TEST_F(LivingEntityTest, HitsLowerHealthShowTheTruncatedAmountAndKillOnce) {
    struct Case {
        std::vector<float> hits;
        float health;
        bool dead;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{25.9f}, 30 - 25.9f, false, {"-25"}},
        {{25.9f, 10}, 30 - 25.9f - 10, true, {"-25", "-10"}},
        // A dead soldier ignores further hits: no change, no number.
        {{25.9f, 10, 7}, 30 - 25.9f - 10, true, {"-25", "-10"}},
        // Exactly 0 is a death.
        {{30}, 0, true, {"-30"}},
        {{0.9f}, 29.1f, false, {"-0"}},
    };
    // Each case gets its own world, because `floatingNumbers` collects all the numbers shown so
    // far and would otherwise mix the cases.
    for (const Case& c : cases) {
        hv::World& d = device("case", true);
        auto* s = spawn(d, "Soldier")->getComponent<LivingEntity>();
        frames();
        int deaths = 0;
        s->onDeath.add([&] { ++deaths; });
        for (float h : c.hits)
            s->OnDamage(h, {}, {});
        SCOPED_TRACE(c.shown.size());
        EXPECT_FLOAT_EQ(s->health(), c.health);
        EXPECT_EQ(s->dead(), c.dead);
        EXPECT_EQ(deaths, c.dead ? 1 : 0);
        EXPECT_EQ(floatingNumbers(d), c.shown);
    }
}

TEST_F(LivingEntityTest, HealingIsCappedAtTheMaximumAndShownOnlyWhenHurt) {
    soldier->startingHealth = 250;
    soldier->setHealth(240);
    // Only 10 is missing, yet the number shows the +50 asked for and not the 10 gained.
    soldier->RestoreHealth(50);
    EXPECT_FLOAT_EQ(soldier->health(), 250);
    EXPECT_EQ(floatingNumbers(*w), std::vector<std::string>{"+50"});

    soldier->RestoreHealth(50);
    EXPECT_FLOAT_EQ(soldier->health(), 250);
    EXPECT_EQ(floatingNumbers(*w).size(), 1u) << "a thing at full health shows no number";

    soldier->setHealth(100);
    // The flag is set while health is 100 of 250, so being dead is the only reason left to refuse
    // the heal.
    soldier->setDead(true);
    soldier->RestoreHealth(50);
    EXPECT_FLOAT_EQ(soldier->health(), 100) << "the dead are not healed";
    EXPECT_EQ(floatingNumbers(*w).size(), 1u);
}

TEST_F(LivingEntityTest, DeathListenersSeeTheThingStillAliveAndMayLeave) {
    std::vector<bool> seen;
    // Declared before the first listener, which captures it by reference. It gets its value only
    // when the second listener is added, well before the death that makes the first one use it.
    DeathEvent::Handle second = 0;
    soldier->onDeath.add([&] {
        seen.push_back(soldier->dead());
        soldier->onDeath.remove(second);  // removed before it is told
    });
    second = soldier->onDeath.add([&] { seen.push_back(true); });
    soldier->onDeath.add([&] { seen.push_back(soldier->dead()); });
    soldier->OnDamage(100, {}, {});
    // Two entries come from the first and third listeners. Had the removed one still been told, a
    // true would stand between them.
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(soldier->dead());
}

TEST_F(LivingEntityTest, EnablingAgainRevivesAtFullHealth) {
    soldier->OnDamage(100, {}, {});
    ASSERT_TRUE(soldier->dead());
    soldier->setEnabled(false);
    // The hit left 30 - 100 = -70. Enabling again clears the dead flag and refills the health, so
    // a soldier can be used again after its death.
    soldier->setEnabled(true);
    EXPECT_FALSE(soldier->dead());
    EXPECT_FLOAT_EQ(soldier->health(), 30);
}

TEST_F(LivingEntityTest, HitStopSlowsTheGameUntilTheEarliestRestore) {
    frames(3);
    soldier->OnDamage(1, {}, {});
    EXPECT_FLOAT_EQ(w->time().timeScale, LivingEntity::kHitStopScale);
    // 1/60 s frames at scale 0.2 advance game time by 1/300 s: the restore is due in the 5th.
    frames(2);
    // Two frames after the first hit, this one would have its own restore due in frame 7 counted
    // from that first hit.
    soldier->OnDamage(1, {}, {});  // overlaps; its own restore would be due 2 frames later
    frames(2);
    EXPECT_FLOAT_EQ(w->time().timeScale, LivingEntity::kHitStopScale);
    // This is frame 5 after the first hit. Time returns to 1 now, although the second hit's share
    // is not over.
    frames(1);
    EXPECT_FLOAT_EQ(w->time().timeScale, 1) << "the first hit's restore ends the slow-down";
}

TEST_F(LivingEntityTest, AThingDestroyedDuringItsHitStopStillRestoresTheTime) {
    soldier->OnDamage(100, {}, {});
    w->destroy(&soldier->gameObject());
    // One frame is enough here, against five for a living soldier, so destroying it must bring the
    // restore forward. Otherwise the whole game would stay slow with nobody left to end it.
    frames(1);
    EXPECT_FLOAT_EQ(w->time().timeScale, 1);
}

TEST_F(LivingEntityTest, ADeviceThatDoesNotDecideOnlyShowsTheNumber) {
    // This device is not in single play, so its own `OnDamage` and `RestoreHealth` must leave the
    // health alone.
    hv::World& guest = device("guest", false);
    auto* s = spawn(guest, "Soldier")->getComponent<LivingEntity>();
    frames();
    s->OnDamage(25.9f, {}, {});
    EXPECT_FLOAT_EQ(s->health(), 30);
    EXPECT_FLOAT_EQ(guest.time().timeScale, 1);
    EXPECT_EQ(floatingNumbers(guest), std::vector<std::string>{"-25"});
    s->RestoreHealth(5);
    EXPECT_FLOAT_EQ(s->health(), 30);

    // The death follows only once the decided health has arrived.
    s->ApplyUpdatedHealth(-5.9f, false);
    EXPECT_FALSE(s->dead());
    // The health that arrived is already below 0, so this call carries out the death. Its own 10
    // is not subtracted, and health stays at -5.9.
    s->OnDamage(10, {}, {});
    EXPECT_TRUE(s->dead());
    EXPECT_FLOAT_EQ(s->health(), -5.9f);
}

TEST_F(LivingEntityTest, FloatingNumbersShowWhereTheActiveCameraSeesTheThing) {
    // The screen remembers the camera it found; each number must still be placed through the
    // camera that is active when it shows (the first shown and enabled one in creation order),
    // wherever that camera stands by then.
    soldier->gameObject().setPosition({2, 1, 8});
    hv::GameObject* first = w->find("Main Camera");
    hv::GameObject* second = nullptr;
    hv::FollowCamera* secondCam = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<hv::GameObject*()> seenThrough;  // null: no camera, the default view
    };
    // These capture by reference because `second` is still null here and is filled in by a later
    // step.
    auto viaFirst = [&] { return first; };
    auto viaSecond = [&] { return second; };
    auto viaNone = [] { return static_cast<hv::GameObject*>(nullptr); };
    const Step steps[] = {
        {"the only camera", [] {}, viaFirst},
        {"the only camera moved",
         [&] {
             first->setPosition({1, 6, -9});
         },
         viaFirst},
        {"the only camera turned", [&] { first->setRotation(hv::Quat::euler(20, 10, 0)); }, viaFirst},
        {"a second camera made",
         [&] {
             second = w->createObject("Second Camera");
             second->setPosition({-5, 3, -4});
             secondCam = second->addComponent<hv::FollowCamera>();
             // The narrower view and the different place make the two cameras project the soldier
             // to different points, so using the wrong one is noticed.
             secondCam->setFieldOfView(35);
         },
         viaFirst},
        {"the first camera hidden", [&] { first->setActive(false); }, viaSecond},
        {"the first camera shown again", [&] { first->setActive(true); }, viaFirst},
        {"both off",
         [&] {
             // The cameras are switched off in two ways, one by hiding its object and the other by
             // disabling the component. Neither may be used afterwards.
             first->setActive(false);
             secondCam->setEnabled(false);
         },
         viaNone},
        {"the second camera gone, the first shown",
         [&] {
             w->destroy(second);
             // The frame lets the destroyed camera go before the first one is shown again.
             frames();
             first->setActive(true);
         },
         viaFirst},
        {"the only camera moved again",
         [&] {
             first->setPosition({0, 2, -3});
         },
         viaFirst},
    };
    size_t shown = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Nine steps of 1 damage leave 21 of 30 health. The soldier must survive them all, because
        // a dead one shows no number.
        soldier->OnDamage(1, {}, {});
        std::vector<hv::GameObject*> numbers;
        w->forEachSceneObject([&](hv::GameObject& o) {
            if (o.getComponent<SlidingTextEffect>()) numbers.push_back(&o);
        });
        // Each step adds exactly one number and the earlier ones must still be there. The newest
        // is the last in creation order, so `back()` is the one placed by this step.
        ASSERT_EQ(numbers.size(), ++shown);
        // Left at its defaults when no camera is active, which is the view the number must then be
        // placed through.
        hv::CameraView view;
        if (hv::GameObject* through = step.seenThrough()) {
            auto* cam = through->getComponent<hv::FollowCamera>();
            view = {through->position(), through->rotation(), cam->fieldOfView()};
        }
        const hv::Vec3 expected = hv::projectToScreen(view, soldier->gameObject().position());
        const hv::Vec3 at = numbers.back()->position();
        EXPECT_NEAR(at.x, expected.x, 1e-3f);
        EXPECT_NEAR(at.y, expected.y, 1e-3f);
        EXPECT_NEAR(at.z, expected.z, 1e-3f);
    }
}

}  // namespace
}  // namespace game::test
