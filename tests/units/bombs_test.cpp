// Explosions and the bomb item: whom a bomb hurts, how often, its countdown and its removal.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/physics/RigidbodyComponent.h"
#include "rules/GameNames.h"
#include "units/BombEffect.h"
#include "units/BombEffectForSingle.h"
#include "units/BombEffectUsedForEnemy.h"
#include "units/BombItemEffect.h"
#include "units/SideSpawn.h"
#include "weapons_test_support.h"

namespace game::test {
namespace {

// SetUp gives every test a fresh world "A", and w only borrows it. The tests put units and a bomb
// around the origin, move time on with frames(), seconds() or watchFloating(), then read health,
// floating texts and whether the bomb still exists.
struct Bombs : WeaponDevices {
    hv::World* w = nullptr;
    void SetUp() override { w = &device("A", true); }

    // Layer and position are set before the component is added, so whatever the bomb reads when it
    // starts already holds the side and place under test. The returned reference dies with its
    // object, so a test that outlives the bomb keeps a Ref instead.
    template <class Bomb>
    Bomb& bomb(int32_t layer, hv::Vec3 at = {}) {
        hv::GameObject* o = w->createObject("Bomb");
        o->setLayer(layer);
        o->setPosition(at);
        return *o->addComponent<Bomb>();
    }
};

TEST_F(Bombs, TheBombItemCountsThreeToZeroThenHurtsEveryOpposingUnitWithinThreeOnceForNinety) {
    // The bomb stands at the origin, so the distances are 2, 2.5, 4.5 and 1. The ally is the
    // closest of all, which leaves its layer as the only reason for it to be spared.
    LivingEntity& near = unit(*w, "Near", layer::Enemy, {2, 0, 0});
    LivingEntity& twoVolumes = unit(*w, "TwoVolumes", layer::Enemy, {0, 0, -2.5f}, "Untagged", 100, true);
    LivingEntity& far = unit(*w, "Far", layer::Enemy, {0, 0, 4.5f});
    LivingEntity& ally = unit(*w, "Ally", layer::Player, {1, 0, 0});
    hv::GameObject* b = side::spawn(*w, templates::BombEnemy, {}, hv::Quat(), layer::Player);
    ASSERT_NE(b, nullptr);
    // The Ref turns false when the object is destroyed. The raw pointers b and big would dangle by
    // then, so neither is used after the last wait.
    hv::Ref<hv::GameObject> bombRef(b);
    hv::GameObject* big = b->findChild("BigExplosion");
    EXPECT_FALSE(big->activeSelf());
    // The wait ends 0.05 s short of the third second: "3" at once, "2" after one second, "1" after
    // two. The next 0.1 s crosses 3.0 and brings the "0" together with the explosion.
    EXPECT_EQ(watchFloating(*w, 2.95f), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_FLOAT_EQ(near.health(), 100) << "nothing before 3 s";
    const std::vector<std::string> shown = watchFloating(*w, 0.1f);
    EXPECT_TRUE(big->activeSelf());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "0");
    // Each hurt unit shows one "-90". A hit for each volume would give three of these texts, as
    // TwoVolumes would add a second.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "-90"), 2) << "the two units within 3";
    EXPECT_FLOAT_EQ(near.health(), 10);
    EXPECT_FLOAT_EQ(twoVolumes.health(), 10) << "hurt once, not once per volume";
    EXPECT_FLOAT_EQ(far.health(), 100);
    EXPECT_FLOAT_EQ(ally.health(), 100) << "never its own side";
    EXPECT_EQ(w->find("Canvas")->getComponent<hv::AudioSource>()->lastClip(), "item_explosion");
    EXPECT_TRUE(watchFloating(*w, 3.0f).empty()) << "the count stopped at 0";
    EXPECT_FALSE(bombRef) << "removed 2 s after it went off";
}

TEST_F(Bombs, ACountdownBelowZeroFromTheDataGoesOffAtOnce) {
    hv::GameObject* b = side::spawn(*w, templates::BombEnemy, {}, hv::Quat(), layer::Player);
    LivingEntity& near = unit(*w, "Near", layer::Enemy, {1, 0, 0});
    // The running count is stopped and its pending calls are cancelled before the value changes.
    // Otherwise a leftover call from the spawn could mix its texts with those of the count that
    // re-enabling starts from -4.
    b->getComponent<BombItemEffect>()->setEnabled(false);
    b->getComponent<BombItemEffect>()->cancelInvoke();
    b->getComponent<BombItemEffect>()->countdownTime = -4;
    b->getComponent<BombItemEffect>()->setEnabled(true);
    const std::vector<std::string> shown = watchFloating(*w, 2.0f);
    EXPECT_FLOAT_EQ(near.health(), 10);
    // One "0" within two seconds shows that the count ends there and does not repeat.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "0"), 1);
}

TEST_F(Bombs, EachExplosionHurtsTheSideItsKindAndLayerSay) {
    // The losses are the health taken from the unit on each layer. BombEffect hurts the side
    // opposite its own layer, while BombEffectForSingle hurts the enemy layer whichever layer it
    // is on.
    struct Case {
        const char* kind;
        int32_t bombLayer;
        float playerLoss;
        float enemyLoss;
        bool removesItself;
    };
    const std::vector<Case> cases = {
        {"BombEffect", layer::Player, 0, 90, true},
        {"BombEffect", layer::Enemy, 90, 0, true},
        {"BombEffectUsedForEnemy", layer::Enemy, 90, 0, true},
        {"BombEffectForSingle", layer::Enemy, 0, 90, false},
        {"BombEffectForSingle", layer::Player, 0, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " on " + std::to_string(c.bombLayer));
        // Both units stand 1 from the bomb, so distance cannot decide who is hurt.
        LivingEntity& mine = unit(*w, "OnPlayer", layer::Player, {1, 0, 0});
        LivingEntity& theirs = unit(*w, "OnEnemy", layer::Enemy, {-1, 0, 0});
        // All cases share one world. Without clearing the log, the line written by the
        // BombEffectUsedForEnemy case would still be found in the cases after it.
        w->log().clear();
        hv::Behaviour* b = nullptr;
        if (std::string_view(c.kind) == "BombEffect")
            b = &bomb<BombEffect>(c.bombLayer);
        else if (std::string_view(c.kind) == "BombEffectUsedForEnemy")
            b = &bomb<BombEffectUsedForEnemy>(c.bombLayer);
        else
            b = &bomb<BombEffectForSingle>(c.bombLayer);
        hv::Ref<hv::GameObject> o(&b->gameObject());
        frames(2);
        EXPECT_FLOAT_EQ(mine.health(), 100 - c.playerLoss);
        EXPECT_FLOAT_EQ(theirs.health(), 100 - c.enemyLoss);
        EXPECT_EQ(w->log().contains("필살기 맞았다. 우리편공격성공"),
                  std::string_view(c.kind) == "BombEffectUsedForEnemy");
        seconds(2.1f);
        EXPECT_EQ(!o, c.removesItself);
        // BombEffectForSingle leaves its object standing, so the test removes it; the units go
        // too, and the step that follows lets the world settle before the next case reuses the
        // same names and places.
        if (o) w->destroy(o.get());
        w->destroy(&mine.gameObject());
        w->destroy(&theirs.gameObject());
        frames();
    }
}

TEST_F(Bombs, AnExplosionThrowsTheBodiesOfTheThingsItHurts) {
    LivingEntity& thrown = unit(*w, "Thrown", layer::Enemy, {2, 0, 0});
    auto* body = thrown.gameObject().addComponent<hv::Rigidbody>();
    // Without gravity the explosion is the only thing that can move these bodies. The exact zero
    // expected of the body on the bomb's own side depends on it.
    body->setUseGravity(false);
    LivingEntity& own = unit(*w, "Own", layer::Player, {-2, 0, 0});
    auto* ownBody = own.gameObject().addComponent<hv::Rigidbody>();
    ownBody->setUseGravity(false);
    frames(2);
    bomb<BombEffect>(layer::Player);
    seconds(0.1f);
    EXPECT_GT(body->velocity().sqrLength(), 1) << "thrown";
    EXPECT_GT(body->velocity().y, 1) << "up: the upward modifier lifts the explosion's push";
    EXPECT_FLOAT_EQ(ownBody->velocity().sqrLength(), 0) << "its own side is neither hurt nor thrown";
}

}  // namespace
}  // namespace game::test
