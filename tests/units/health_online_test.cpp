/*
 * Puts two devices in one room and checks how health travels between them. The master decides hits
 * and heals on soldiers and sends the outcome to the guest's copy, while the guest can only ask
 * the master to decide. A commander's health, gold, wins and level flow instead from its owner to
 * the other device. Messages need frames to arrive, so the tests run some after an action before
 * looking at the far side.
 */
#include <gtest/gtest.h>

#include "health_test_support.h"
#include "rules/GameNames.h"
#include "rules/HeroLevels.h"

namespace game::test {
namespace {

struct OnlineHealthTest : HealthDevices {
    hv::World* master = nullptr;
    hv::World* guest = nullptr;

    void SetUp() override {
        master = &device("master", false);
        guest = &device("guest", false);
        joinRoom(*master, *guest);
    }
    // A soldier of the master's, with its copy on the guest.
    std::pair<LivingEntity*, LivingEntity*> soldier() {
        // The copy exists on the guest only after some frames. `copyOf` then finds it by the view
        // id that both objects share.
        hv::GameObject* o = spawn(*master, "Soldier");
        frames(3);
        auto* there = copyOf<LivingEntity>(*guest, *o);
        EXPECT_NE(there, nullptr);
        return {o->getComponent<LivingEntity>(), there};
    }
};

TEST_F(OnlineHealthTest, TheMastersHitReachesTheGuestWithItsNumber) {
    auto [here, there] = soldier();
    ASSERT_TRUE(there);
    std::vector<float> healthSeenAtDeath;
    // `there` is captured with an initializer because a C++17 lambda cannot capture a structured
    // binding directly. The listener records what the guest's copy knows at the moment its death
    // is announced.
    there->onDeath.add([&, there = there] {
        healthSeenAtDeath.push_back(there->health());
        EXPECT_FALSE(there->dead());
    });

    here->OnDamage(25.9f, {1, 2, 3}, {0, 0, 1});
    // Checked before any frame runs, because the slow-down ends by itself soon after the hit.
    EXPECT_FLOAT_EQ(master->time().timeScale, LivingEntity::kHitStopScale);
    frames(2);
    EXPECT_FLOAT_EQ(there->health(), 30 - 25.9f);
    EXPECT_FALSE(there->dead());
    EXPECT_EQ(floatingNumbers(*master), std::vector<std::string>{"-25"});
    EXPECT_EQ(floatingNumbers(*guest), std::vector<std::string>{"-25"});
    EXPECT_FLOAT_EQ(guest->time().timeScale, 1) << "only the deciding device slows down";

    // 4.1 health minus 10 gives -5.9. Health is not clamped at 0, and the guest must already hold
    // that value when its listeners are told, so the decided health has to arrive ahead of the
    // death.
    here->OnDamage(10, {}, {});
    frames(2);
    EXPECT_TRUE(here->dead());
    EXPECT_TRUE(there->dead());
    ASSERT_EQ(healthSeenAtDeath.size(), 1u);
    EXPECT_FLOAT_EQ(healthSeenAtDeath[0], 30 - 25.9f - 10);
}

TEST_F(OnlineHealthTest, TheMastersHealReachesTheGuest) {
    auto [here, there] = soldier();
    ASSERT_TRUE(there);
    here->OnDamage(20, {}, {});
    frames(2);
    // 30 - 20 + 15 = 25 stays below the maximum of 30, so the cap plays no part here.
    here->RestoreHealth(15);
    frames(2);
    EXPECT_FLOAT_EQ(here->health(), 25);
    EXPECT_FLOAT_EQ(there->health(), 25);
    EXPECT_EQ(floatingNumbers(*guest), (std::vector<std::string>{"-20", "+15"}));
}

TEST_F(OnlineHealthTest, TheGuestChangesHealthOnlyThroughTheMaster) {
    auto [here, there] = soldier();
    ASSERT_TRUE(there);
    auto* guestView = there->getComponent<hv::NetworkView>();

    // Decisions sent by a device that is not the master are refused.
    guestView->rpc(rpc::ApplyUpdatedHealth, hv::RpcTarget::Others, {hv::Value(1.0f), hv::Value(false)});
    guestView->rpc(rpc::RestoreHealth, hv::RpcTarget::Others, {hv::Value(5.0f)});
    frames(2);
    EXPECT_FLOAT_EQ(here->health(), 30);
    // Both calls are counted as refused, which shows they arrived and were turned away, not merely
    // lost.
    EXPECT_EQ(net(*master).drops().notFromMaster, 2u);

    // A hit addressed to the master is taken from any device, decided there and sent back.
    guestView->rpc(rpc::OnDamage, hv::RpcTarget::MasterClient,
                   {hv::Value(12.0f), hv::Value(hv::Vec3{}), hv::Value(hv::Vec3{})});
    // One frame more than elsewhere, since the request travels to the master and its decision
    // travels back: 30 - 12 = 18 on both sides.
    frames(3);
    EXPECT_FLOAT_EQ(here->health(), 18);
    EXPECT_FLOAT_EQ(there->health(), 18);

    // Locally the guest only shows the number.
    there->OnDamage(5, {}, {});
    EXPECT_FLOAT_EQ(there->health(), 18);
}

TEST_F(OnlineHealthTest, TheCommandersStreamFillsTheOpponentFieldsOfTheWritersRole) {
    struct Case {
        bool guestOwns;
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.guestOwns ? "guest's commander" : "master's commander");
        hv::World& owner = c.guestOwns ? *guest : *master;
        hv::World& reader = c.guestOwns ? *master : *guest;
        gm(owner).gold = c.guestOwns ? 1234 : 4321;
        gm(owner).gameData.win_Count_Start = c.guestOwns ? 7 : 2;
        // The level is set before the spawn because the commander's `startingHealth` is expected
        // to follow it.
        gm(owner).level_Count = 3;
        hv::GameObject* o = spawn(owner, "Commander");
        frames(3);
        auto* mine = o->getComponent<PlayerHealth>();
        // The fraction shows the two forms the health takes: the copy and its slider keep 123.9,
        // while the opponent field holds the whole number 123.
        mine->setHealth(123.9f);
        frames(10);
        auto* copy = copyOf<PlayerHealth>(reader, *o);
        ASSERT_NE(copy, nullptr);
        EXPECT_FLOAT_EQ(mine->startingHealth, levels::levelHealth(100, 3));
        EXPECT_FLOAT_EQ(copy->startingHealth, mine->startingHealth);
        EXPECT_FLOAT_EQ(copy->health(), 123.9f);
        EXPECT_FLOAT_EQ(copy->healthSlider->maxValue(), mine->startingHealth);
        EXPECT_FLOAT_EQ(copy->healthSlider->value(), 123.9f);
        GameManager& r = gm(reader);
        // The writer's role picks the set of fields, not the reader's. The other set must stay 0,
        // and since the reader changes between the cases, no value from the first case can hide a
        // mistake in the second.
        if (c.guestOwns) {
            EXPECT_EQ(r.other_Gold_Client, 1234);
            EXPECT_EQ(r.other_Win_Count_Client, 7);
            EXPECT_EQ(r.other_Health_Client, 123);
            EXPECT_EQ(r.other_Level_Client, 3);
            EXPECT_EQ(r.other_Gold_Master, 0);
        } else {
            EXPECT_EQ(r.other_Gold_Master, 4321);
            EXPECT_EQ(r.other_Win_Count_Master, 2);
            EXPECT_EQ(r.other_Health_Master, 123);
            EXPECT_EQ(r.other_Level_Master, 3);
            EXPECT_EQ(r.other_Gold_Client, 0);
        }
        net(owner).destroy(*o);
        frames(3);
    }
}

TEST_F(OnlineHealthTest, TheOwnerOfAHurtCommanderRewardsTheOpponent) {
    hv::GameObject* o = spawn(*guest, "Commander");
    frames(3);
    auto* onMaster = copyOf<PlayerHealth>(*master, *o);
    ASSERT_NE(onMaster, nullptr);
    const int32_t exp = gm(*master).exp_Count;
    const int32_t guestExp = gm(*guest).exp_Count;

    // The hit lands on the master's copy, but the guest owns the commander. The guest's log line
    // and the 3 experience for the master therefore appear only after the message has gone both
    // ways.
    onMaster->OnDamage(10, {}, {});
    EXPECT_FALSE(master->log().contains("손님 에서 적주인공 공격한 경험치실행"))
        << "the master does not own it";
    frames(3);
    EXPECT_TRUE(guest->log().contains("손님 에서 적주인공 공격한 경험치실행"));
    EXPECT_EQ(gm(*master).exp_Count, exp + 3);
    EXPECT_EQ(gm(*guest).exp_Count, guestExp);
}

}  // namespace
}  // namespace game::test
