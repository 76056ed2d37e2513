// Spawned soldiers in a single-player battle: the set-up of headquarters and bosses, the breathing
// search radius, the nurse that stays with its commander, the experience of a hit, and what a death
// reports.
#include <gtest/gtest.h>

#include <functional>

#include "platform/nav/NavMeshAgent.h"
#include "rules/SoldierRules.h"
#include "soldier_test_support.h"
#include "units/ArrowAttack.h"

namespace game::test {
namespace {

// SetUp starts each test with a single-player world. The tests that need a fresh battle for each
// case clear the worlds and assign w again, because the old pointer and all references into that
// world die with it.
struct EnemyMultiTest : SoldierDevices {
    hv::World* w = nullptr;
    void SetUp() override { w = &single(); }
    // The frame stepped here lets the soldier go through its first update before the test touches
    // it. A test that needs the state from before that frame calls place() directly.
    EnemyMulti& spawned(const std::string& templ, hv::Vec3 at, int32_t onLayer) {
        EnemyMulti& e = get<EnemyMulti>(place(*w, templ, at, onLayer));
        frames(1);
        return e;
    }
    LivingEntity& dummy(hv::Vec3 at, int32_t onLayer) {
        return get<LivingEntity>(place(*w, "Dummy", at, onLayer));
    }
};

TEST_F(EnemyMultiTest, AHeadquartersHasTwoThousandHealthAndStandsWhateverItsSetUp) {
    struct Case {
        const char* templ;
        float health, damage, speed;
        float wantHealth, wantSpeed;
    };
    // The headquarters ends at health 2000 and speed 0 both for a request far below and for one
    // far above. The boss gets a tenth more speed, 2 becoming 2.2, and the sword soldier keeps
    // what it was given. Damage passes through unchanged in all four cases.
    for (const Case c : {Case{"T_Center", 55, 3, 1.2f, 2000, 0}, Case{"T_Center", 1e5f, 0, 50, 2000, 0},
                         Case{"T_Boss", 80, 4, 2, 80, 2.2f}, Case{"T_Sword", 80, 4, 2, 80, 2}}) {
        SCOPED_TRACE(c.templ);
        EnemyMulti& e = spawned(c.templ, {0, 0, 0}, layer::Enemy);
        e.Setup(c.health, c.damage, c.speed);
        EXPECT_FLOAT_EQ(e.health(), c.wantHealth);
        EXPECT_FLOAT_EQ(e.startingHealth, c.wantHealth);
        EXPECT_FLOAT_EQ(e.damage, c.damage);
        EXPECT_FLOAT_EQ(e.pathFinder->speed(), c.wantSpeed);
        w->destroy(&e.gameObject());
        frames(1);
    }
    // Placed or spawned, it starts with 2000 whatever its template or the stage's scaling says.
    EnemyMulti& center = spawned("T_Center", {0, 0, 0}, layer::Enemy);
    EXPECT_FLOAT_EQ(center.health(), soldiers::kHeadquartersHealth);
    EXPECT_FLOAT_EQ(center.pathFinder->speed(), 0);
}

TEST_F(EnemyMultiTest, TheSearchRadiusHalvesEveryOtherHalfSecond) {
    EnemyMulti& ally = spawned("T_Sword", {0, 0, 15}, layer::Player);
    const float full = ally.oldtargetTrackingDistance;
    ASSERT_FLOAT_EQ(full, 10);
    // Wait for the start of a half phase, then put an enemy at 80 % of the full radius.
    for (int i = 0; i < 60 && !(ally.targetTrackingDistance == full / 2); ++i)
        frames(1);
    ASSERT_FLOAT_EQ(ally.targetTrackingDistance, full / 2);
    // At 8 away the enemy is outside the halved radius of 5 but inside the full 10, so the phase
    // alone decides whether it is found.
    LivingEntity& enemy = dummy({0, 0, 15 + 0.8f * full}, layer::Enemy);
    std::vector<float> radii;
    // The samples fall at about 0.25, 0.5, 0.75 and 1.0 s of a cycle that begins with the half
    // phase. The radius is 5 until 0.5 s, 10 until 1.0 s, then 5 again, which gives 5, 10, 10, 5.
    for (int i = 0; i < 4; ++i) {
        seconds(0.25f);
        radii.push_back(ally.targetTrackingDistance);
        if (i == 0) {
            EXPECT_NE(ally.targetEntity.get(), &enemy) << "not found in a half phase";
        }
    }
    EXPECT_EQ(radii, (std::vector<float>{5, 10, 10, 5}));
    // By now the radius is back at 5, so this also shows that the target found at 10 is kept when
    // the radius shrinks.
    EXPECT_EQ(ally.targetEntity.get(), &enemy) << "found in the full phase";
}

TEST_F(EnemyMultiTest, ANurseStaysWithItsCommanderAndHealsItsSideAroundIt) {
    commander(*w).setPosition({-10, 0, 0});
    EnemyMulti& nurse = spawned("T_Nurse", {-6, 0, 0}, layer::Player);
    // The enemy is 1 from the nurse and the commander is 4 away. A choice by distance would pick
    // the enemy, so following the commander must come from the nurse's own rule.
    LivingEntity& enemy = dummy({-5, 0, 0}, layer::Enemy);
    (void)enemy;
    // A little over one second covers a whole cycle of the search radius, so the nurse has
    // searched with both the half and the full radius.
    seconds(1.1f);
    EXPECT_EQ(nurse.targetEntity->gameObject().name(), "GaunYu(Clone)");
    EXPECT_FLOAT_EQ(nurse.pathFinder->stoppingDistance(), 3);
    EXPECT_NEAR(hv::distance(nurse.pathFinder->destination(), commander(*w).position()), 0, 1e-3);

    // Every live unit of its side within the current radius, itself excepted; no volume rule.
    nurse.gameObject().setPosition({0, 0, 20});
    // The radius is set by hand because it could be 5 or 10 at this moment, and no time passes
    // before the heal that would change it again. With 6, the units at 2 and 3 are inside and the
    // one at 8 is outside; the enemy is inside at about 1.4, so only its side excludes it.
    nurse.targetTrackingDistance = 6;
    LivingEntity& near1 = dummy({2, 0, 20}, layer::Player);
    LivingEntity& near2 = dummy({-3, 0, 20}, layer::Player);
    LivingEntity& far = dummy({0, 0, 28}, layer::Player);
    LivingEntity& other = dummy({1, 0, 21}, layer::Enemy);
    for (LivingEntity* e : {&near1, &near2, &far, &other})
        e->setHealth(40);
    nurse.Nurse_AttackCtrl();
    // The nurse's damage value is the amount it heals.
    EXPECT_FLOAT_EQ(near1.health(), 40 + nurse.damage);
    EXPECT_FLOAT_EQ(near2.health(), 40 + nurse.damage);
    EXPECT_FLOAT_EQ(far.health(), 40);
    EXPECT_FLOAT_EQ(other.health(), 40);
}

TEST_F(EnemyMultiTest, AHitOnAnEnemyGivesExperienceByKindAndStage) {
    struct Case {
        const char* templ;
        int32_t stage;
        int32_t points;
    };
    for (const Case c :
         {Case{"T_Hammer", 1, 2}, Case{"T_Hammer", 100, 4}, Case{"T_Sword", 1, 1}, Case{"T_Sword", 100, 2}}) {
        SCOPED_TRACE(std::string(c.templ) + " " + std::to_string(c.stage));
        // Clearing first gives every case a new battle at its own stage. Nothing may use w or a
        // soldier of the previous case between this line and the next.
        worlds.clear();
        w = &single(c.stage);
        EnemyMulti& e = spawned(c.templ, {0, 0, 10}, layer::Enemy);
        // The count is read after the spawn, so the difference is due to the hit alone. Both kinds
        // give twice as much at stage 100 as at stage 1: 2 becomes 4 for the hammer and 1 becomes
        // 2 for the sword.
        const int32_t before = gm(*w).exp_Count;
        e.OnDamage(1, {}, {0, 0, 1});
        EXPECT_EQ(gm(*w).exp_Count, before + c.points);
        // The own side's soldiers give nothing on this device.
        EnemyMulti& own = spawned(c.templ, {0, 0, -10}, layer::Player);
        own.OnDamage(1, {}, {0, 0, 1});
        EXPECT_EQ(gm(*w).exp_Count, before + c.points);
    }
}

TEST_F(EnemyMultiTest, AFallingEnemyCountsAKillAndAHeadquartersOrBossWins) {
    struct Case {
        const char* templ;
        int32_t onLayer;
        int32_t kills;
        bool wins;
    };
    // Kind and side both matter: a sword soldier counts as a kill but wins nothing, an enemy
    // headquarters or boss does both, and the fall of the player's own headquarters changes
    // neither value.
    for (const Case c : {Case{"T_Sword", layer::Enemy, 1, false}, Case{"T_Center", layer::Enemy, 1, true},
                         Case{"T_Boss", layer::Enemy, 1, true}, Case{"T_Center", layer::Player, 0, false}}) {
        SCOPED_TRACE(std::string(c.templ) + " " + std::to_string(c.onLayer));
        worlds.clear();
        w = &single();
        EnemyMulti& e = spawned(c.templ, {0, 0, 10}, c.onLayer);
        hv::Ref<hv::GameObject> body(&e.gameObject());
        const int32_t kills = gm(*w).kill_Count;
        // The kill and the win are checked before any time passes, so they have to be reported
        // inside OnDamage itself. Only the removal of the body takes time.
        e.OnDamage(e.health() + 1, {}, {0, 0, 1});
        EXPECT_TRUE(e.dead());
        EXPECT_EQ(gm(*w).kill_Count, kills + c.kills);
        EXPECT_EQ(gm(*w).isGameOver(), c.wins);
        seconds(1.1f);
        EXPECT_FALSE(body);
    }
}

TEST_F(EnemyMultiTest, APracticeBossRaisesTheBountyByTheFactorOfItsHealth) {
    // Practice mode and the starting bounty must be in place before the boss is, because placing
    // it already raises the bounty.
    gm(*w).isExcercisePlay = true;
    gm(*w).wantedMoney = 500;
    // Before it first becomes active: its health is factor x template x 1.5.
    EnemyMulti& boss = get<EnemyMulti>(place(*w, "T_Boss", {0, 0, 10}, layer::Enemy));
    // The factor is worked back from the health, since the test does not know it beforehand: a
    // health of 150 means 150 / 75 = 2, hence a bounty of 1000 and damage of 40. The cast drops
    // any fraction of the bounty.
    const float factor = boss.startingHealth / (50 * 1.5f);
    EXPECT_GE(factor, 1.0f);
    EXPECT_LE(factor, 2.8f);
    EXPECT_EQ(gm(*w).wantedMoney, static_cast<int32_t>(factor * 500));
    EXPECT_EQ(w->find("Wanted")->getComponent<hv::Text>()->text(),
              "Wanted: " + std::to_string(gm(*w).wantedMoney));
    EXPECT_NEAR(boss.damage, factor * 20, 1e-3) << "its own attack component's damage, scaled";
}

TEST_F(EnemyMultiTest, TheOwnSideFallsBackOnTheOrderAndEnemiesWaitInSinglePlay) {
    commander(*w).setPosition({-10, 0, 0});
    EnemyMulti& ally = spawned("T_Sword", {0, 0, 0}, layer::Player);
    // The enemy stands about 21 from the ally, twice the full search radius of a sword soldier, so
    // it does not draw the ally away from the order.
    EnemyMulti& enemy = spawned("T_Sword", {15, 0, 15}, layer::Enemy);
    const hv::Vec3 enemyAt = enemy.gameObject().position();
    gm(*w).isOrderToBack_from_Master = true;
    seconds(1.1f);
    EXPECT_EQ(ally.targetEntity->gameObject().name(), "GaunYu(Clone)");
    EXPECT_FLOAT_EQ(ally.pathFinder->stoppingDistance(), 3);
    // The ally has 10 to go and stops 3 short of the commander. The bound of 3.5 leaves some room
    // for where the agent comes to rest.
    seconds(5.0f);
    EXPECT_LT(hv::distance(ally.gameObject().position(), commander(*w).position()), 3.5f);
    EXPECT_FALSE(enemy.hasTarget());
    EXPECT_NEAR(hv::distance(enemy.gameObject().position(), enemyAt), 0, 0.1f);
}

// A hit turns a soldier, a spawned soldier and a stage archer towards where it came from, about the
// vertical axis only: a hit from above or below (an arrow in flight, a raised sword) never tips the
// unit over, and one from straight above leaves it facing as it was.
TEST_F(EnemyMultiTest, AHitTurnsAUnitTowardsItsSourceWithoutTippingItOver) {
    struct Case {
        hv::Vec3 normal;
        hv::Vec3 facing;
    };
    // The expected facing is the normal without its height, brought to length 1: {0, -3, -2}
    // leaves {0, 0, -2}, so the unit faces {0, 0, -1}. Nothing is left of {0, 4, 0}, and the unit
    // keeps its starting direction {0, 0, 1}.
    const Case cases[] = {
        {{1, 0, 0}, {1, 0, 0}},
        {{1, 5, 0}, {1, 0, 0}},
        {{0, -3, -2}, {0, 0, -1}},
        {{0, 4, 0}, {0, 0, 1}},
    };
    // The archer is assembled by hand rather than placed from a template, so its layer and target
    // mask have to be set here.
    auto archer = [&]() -> LivingEntity& {
        hv::GameObject* body = w->createObject("Archer");
        body->setLayer(layer::Enemy);
        auto* a = body->addComponent<ArrowAttack>();
        a->whatIsTarget = static_cast<int32_t>(layer::PlayerMask);
        frames(1);
        return *a;
    };
    // Each function makes a new unit on every call and returns it as a LivingEntity, so one loop
    // can put all three kinds through the same hits.
    std::function<LivingEntity&()> kinds[] = {
        [&]() -> LivingEntity& {
            return get<Enemy>(place(*w, "P_Sword", {0, 0, 30}));
        },
        [&]() -> LivingEntity& {
            return spawned("T_Sword", {0, 0, 30}, layer::Enemy);
        },
        archer,
    };
    for (size_t k = 0; k < std::size(kinds); ++k)
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "kind " << k << ", hit normal " << c.normal.x << ","
                                              << c.normal.y << "," << c.normal.z);
            LivingEntity& unit = kinds[k]();
            // Facing is reset just before the hit, since the unit may have turned while starting
            // up. The result is read without stepping a frame, so nothing but the hit can have
            // turned it.
            unit.gameObject().setRotation(hv::Quat());
            unit.OnDamage(1, unit.gameObject().position(), c.normal);
            const hv::Vec3 up = unit.gameObject().up(), forward = unit.gameObject().forward();
            EXPECT_NEAR(up.y, 1, 1e-4f) << "the unit stays upright";
            EXPECT_NEAR(forward.x, c.facing.x, 1e-4f);
            EXPECT_NEAR(forward.z, c.facing.z, 1e-4f);
            w->destroy(&unit.gameObject());
            frames(1);
        }
}

}  // namespace
}  // namespace game::test
