/*
 * Checks what coins, healing items and wave-interval items do to the commander and the
 * `GameManager`. Some tests call `Use` directly to look at the amounts, others let the commander
 * touch the item so that the contact itself is covered. Effects are read as changes in gold,
 * health and `delta_Make_Enemy_interval_Time`, all kept in the fixture's one world, so each test
 * notes or sets the old value first.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "health_test_support.h"
#include "platform/physics/Collider.h"
#include "units/Coin.h"
#include "units/FasterCoolTime.h"
#include "units/Item_Health.h"

namespace game::test {
namespace {

struct PickUpTest : HealthDevices {
    hv::World* w = nullptr;
    PlayerHealth* player = nullptr;

    void SetUp() override {
        w = &device("A", true);
        player = spawn(*w, "Commander", {0, 0, 0})->getComponent<PlayerHealth>();
        frames();
    }
};

TEST_F(PickUpTest, CoinPaysTwoHundredToNineHundredInHundreds) {
    std::set<int32_t> paid;
    // With eight amounts to find, 400 coins make it very unlikely that one is missed if they are
    // drawn evenly.
    for (int i = 0; i < 400; ++i) {
        auto* coin = w->createObject("coin")->addComponent<Coin>();
        const int32_t before = gm(*w).gold;
        coin->Use(player->gameObject());
        EXPECT_EQ(gm(*w).gold - before, coin->gold);
        paid.insert(coin->gold);
        frames();
    }
    EXPECT_EQ(paid, (std::set<int32_t>{200, 300, 400, 500, 600, 700, 800, 900}));
}

TEST_F(PickUpTest, TouchingAPickUpUsesItOnce) {
    player->setHealth(200);
    const int32_t gold = gm(*w).gold;
    const float interval = gm(*w).delta_Make_Enemy_interval_Time;

    hv::GameObject* healTempl = w->findTemplate("Item_Health");
    ASSERT_NE(healTempl, nullptr);
    hv::Ref<hv::GameObject> heal(w->instantiate(*healTempl, {0, 0, 0}, hv::Quat()));
    hv::GameObject* coinTempl = w->findTemplate("Coin");
    hv::Ref<hv::GameObject> coin(w->instantiate(*coinTempl, {0.2f, 0, 0}, hv::Quat()));
    hv::GameObject* fastTempl = w->findTemplate("FasterCoolTime");
    hv::Ref<hv::GameObject> fast(w->instantiate(*fastTempl, {0, 0, 0.2f}, hv::Quat()));
    // All three items lie within 0.2 of the commander. Several frames of contact give an item that
    // was not used up the chance to act again.
    frames(5, 0.02f);

    EXPECT_FLOAT_EQ(player->health(), 250);
    EXPECT_GE(gm(*w).gold - gold, 200);
    EXPECT_LE(gm(*w).gold - gold, 900);
    // A second use would leave 0.8 x 0.8 = 0.64 of the interval, and a second heal would push the
    // health past 250.
    EXPECT_FLOAT_EQ(gm(*w).delta_Make_Enemy_interval_Time, interval * 0.8f);
    EXPECT_FALSE(heal);
    EXPECT_FALSE(coin);
    EXPECT_FALSE(fast);
    EXPECT_EQ(player->playerAudioPlayer->lastClip(), "pickup");
}

// The strength is a scene number: whatever it says, the waves come faster or as before, never
// closer than a second apart.
TEST_F(PickUpTest, WaveIntervalStaysBoundedWhateverTheStrength) {
    struct Case {
        float intensitiy;
        float before;
        float after;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 0.8 x 10 gives 8. Strengths of 0, below 0 or close to it stop at 1, while 5, infinity and
    // NaN leave the 10 alone. 0.5 x 1.5 = 0.75 is raised to 1, but an interval already at 0.5
    // stays, since the item may never slow the waves.
    const Case cases[] = {
        {0.8f, 10, 8}, {0.5f, 10, 5}, {1e-9f, 10, 1}, {0, 10, 1},      {-3, 10, 1},
        {5, 10, 10},   {nan, 10, 10}, {inf, 10, 10},  {0.5f, 1.5f, 1}, {0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "strength " << c.intensitiy << " at " << c.before << " s");
        gm(*w).delta_Make_Enemy_interval_Time = c.before;
        auto* item = w->createObject("faster")->addComponent<FasterCoolTime>();
        item->intensitiy = c.intensitiy;
        item->Use(player->gameObject());
        EXPECT_FLOAT_EQ(gm(*w).delta_Make_Enemy_interval_Time, c.after);
        frames();
    }
}

TEST_F(PickUpTest, ADeadCommanderPicksNothingUp) {
    player->OnDamage(1000, {}, {});
    ASSERT_TRUE(player->dead());
    // Its own volumes are off after death; a living volume beside it must still not pick for it.
    const int32_t gold = gm(*w).gold;
    // The coin is placed right on the dead commander, so only his death can keep it from being
    // taken.
    auto* coin = w->instantiate(*w->findTemplate("Coin"), {0, 0, 0}, hv::Quat());
    hv::Ref<hv::GameObject> kept(coin);
    frames(5, 0.02f);
    EXPECT_EQ(gm(*w).gold, gold);
    EXPECT_TRUE(kept);

    // Called directly, as a contact would be, it is refused too.
    player->onTriggerEnter(*coin->getComponent<hv::Collider>());
    EXPECT_EQ(gm(*w).gold, gold);
}

}  // namespace
}  // namespace game::test
