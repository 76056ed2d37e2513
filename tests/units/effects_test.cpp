// The moving attack effect, the barricade's build-up, wrecks and the self-removing objects.
#include <gtest/gtest.h>

#include "platform/ui/Slider.h"
#include "rules/GameNames.h"
#include "units/AfterDestroyCtrl.h"
#include "units/BarricadeCtrl.h"
#include "units/DeleteObj.h"
#include "units/DeleteObj_Multi.h"
#include "units/ObjectMoveUsedForEnemy.h"
#include "weapons_test_support.h"

namespace game::test {
namespace {

// Each test builds its objects in a world "A" that SetUp makes anew, then steps time to just
// before and just after a moment of interest. Objects expected to vanish are watched through a
// Ref, since a raw pointer could not tell.
struct Effects : WeaponDevices {
    hv::World* w = nullptr;
    void SetUp() override { w = &device("A", true); }
};

TEST_F(Effects, AMovingRayHurtsAtMostOneUnitPerHitDelayHoweverManyItPasses) {
    std::vector<LivingEntity*> line;
    // The six units stand at z = 3 to 8, all within the ray's length of 20, and the enemy at 2.5
    // is in front of them. The object itself travels about 1.6 at most, so it is the ray that
    // reaches them.
    for (int i = 0; i < 6; ++i)
        line.push_back(&unit(*w, "InLine" + std::to_string(i), layer::Player, {0, 0, 3.0f + i}));
    LivingEntity& enemy = unit(*w, "Enemy", layer::Enemy, {0, 0, 2.5f});
    hv::GameObject* o = w->createObject("Wave");
    o->setPosition({0, 1, 0});
    auto* move = o->addComponent<ObjectMoveUsedForEnemy>();
    move->AbleHit = true;
    move->HitDelay = 0.5f;
    move->MaxLength = 20;
    move->damage = 10;
    move->time = 1.6f;
    move->MoveSpeed = 1;
    hv::Ref<hv::GameObject> ref(o);
    // Each hit slows the game down for a moment: step by game time.
    for (int i = 0; i < 1000 && w->time().time < 1.55; ++i)
        frames();
    float lost = 0;
    // The loss is summed over the line because the test does not fix which unit a hit picks. Three
    // hits of 10 make 30, whereas hurting all six at once would cost 60 on the first hit alone.
    for (LivingEntity* e : line)
        lost += 100 - e->health();
    EXPECT_FLOAT_EQ(lost, 30) << "hits at about 0.5, 1.0 and 1.5 s, one unit each";
    EXPECT_FLOAT_EQ(enemy.health(), 100) << "it hurts only \"Player\"";
    EXPECT_NEAR(o->position().z, 1.55f, 0.05f);
    EXPECT_TRUE(w->log().contains("아군에게 공격성공"));
    for (int i = 0; i < 1000 && w->time().time < 1.7; ++i)
        frames();
    EXPECT_FALSE(ref) << "destroyed after its time";
}

TEST_F(Effects, ABarricadeBuildsUpFromOneHundredToThreeHundredInTwentySeconds) {
    hv::GameObject* root = w->createObject("Barricade");
    // The root stays inactive while it is put together, so the build-up starts on activation, when
    // the fields of BarricadeCtrl are already filled in.
    root->setActive(false);
    hv::GameObject* finished = w->createObject("Finished", root);
    hv::GameObject* previewA = w->createObject("PreviewA", root);
    hv::GameObject* previewB = w->createObject("PreviewB", root);
    auto* bar = w->createObject("Bar", root)->addComponent<hv::Slider>();
    bar->setMaxValue(150);  // a bar too short for the finished value is widened
    auto* ctrl = root->addComponent<BarricadeCtrl>();
    ctrl->originalBarricade = finished;
    ctrl->healthSlider = bar;
    ctrl->alphaViewObjects = {previewA, previewB};
    ctrl->buildUpOnStart = true;
    root->setActive(true);
    frames();
    EXPECT_FALSE(finished->activeSelf());
    // Going from 100 to 300 in 20 s means 10 health a second: just over 100 after one frame, and
    // 200 after ten seconds.
    EXPECT_NEAR(bar->value(), 101, 1);
    seconds(10, 0.05f);
    EXPECT_NEAR(bar->value(), 200, 2);
    EXPECT_TRUE(previewA->activeSelf());
    // This brings the build-up to about 19.8 s, where the finished object must still be hidden.
    // The next 0.4 s passes 20 s and swaps the previews for it.
    seconds(9.8f, 0.05f);
    EXPECT_FALSE(finished->activeSelf());
    seconds(0.4f, 0.05f);
    EXPECT_FLOAT_EQ(bar->value(), 300);
    EXPECT_TRUE(finished->activeSelf());
    EXPECT_FALSE(previewA->activeSelf());
    EXPECT_FALSE(previewB->activeSelf());
}

TEST_F(Effects, AFallingCastleLeavesItsWreckWhereItStood) {
    // Any template can serve as a wreck here. "Coin" is handy because its copy is easily found
    // under the name "Coin(Clone)".
    hv::GameObject* wreck = w->findTemplate("Coin");
    hv::GameObject* castle = w->createObject("Castle_Enemy");
    castle->setPosition({5, 0, 7});
    castle->setEulerAngles({0, 90, 0});
    castle->addComponent<AfterDestroyCtrl>()->destroyEffect = wreck;
    // No frame is stepped between this call and the search, so the copy has to exist as soon as
    // DestroyObj returns.
    castle->getComponent<AfterDestroyCtrl>()->DestroyObj();
    hv::GameObject* copy = w->find("Coin(Clone)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->position(), (hv::Vec3{5, 0, 7}));
    EXPECT_NEAR(copy->eulerAngles().y, 90, 1e-3f);
}

TEST_F(Effects, TheGamesCastleAndBarricadeLeaveTheirWrecksWhenTheyFallInSinglePlayer) {
    struct Case {
        const char* building;
        const char* wreck;
    };
    for (const Case c : {Case{"Castle", "Castle_Wreck(Clone)"}, Case{"Baricade", "Baricade_Wreck(Clone)"}}) {
        SCOPED_TRACE(c.building);
        hv::GameObject* building = w->instantiate(*w->findTemplate(c.building), {6, 0, -4}, hv::Quat());
        frames(2);
        auto* life = building->getComponent<LivingEntity>();
        ASSERT_NE(life, nullptr);
        EXPECT_EQ(count(*w, c.wreck), 0);
        // One more than the current health makes the blow fatal whatever health the template gives
        // the building.
        life->OnDamage(life->health() + 1, building->position(), {0, 0, 1});
        frames(2);
        EXPECT_EQ(count(*w, c.wreck), 1);
        // A plain check instead of an assertion lets the loop go on to the next building; a
        // missing wreck has already been reported by the count above.
        if (hv::GameObject* wreck = w->find(c.wreck)) {
            EXPECT_EQ(wreck->position(), (hv::Vec3{6, 0, -4}));
        }
        seconds(1.5f);
        EXPECT_EQ(count(*w, std::string(c.building) + "(Clone)"), 0) << "the building itself is gone";
        EXPECT_EQ(count(*w, c.wreck), 1) << "its wreck stays";
    }
}

TEST_F(Effects, SelfRemovingObjectsGoAfterTheirDelay) {
    struct Case {
        const char* kind;
        float delay;
    };
    for (const Case c : {Case{"DeleteObj", 1.5f}, Case{"DeleteObj_Multi", 0.2f}}) {
        SCOPED_TRACE(c.kind);
        hv::GameObject* o = w->createObject("Spark");
        if (std::string_view(c.kind) == "DeleteObj")
            o->addComponent<DeleteObj>();
        else
            o->addComponent<DeleteObj_Multi>();
        hv::Ref<hv::GameObject> ref(o);
        // The two waits end 0.05 s before and 0.05 s after the delay. For DeleteObj that is 1.45
        // s, still there, and 1.55 s, gone.
        seconds(c.delay - 0.05f);
        EXPECT_TRUE(ref);
        seconds(0.1f);
        EXPECT_FALSE(ref);
    }
}

}  // namespace
}  // namespace game::test
