// Placed soldiers: choosing and keeping targets, the nurse's two-volume rule, the boss's attack
// cycle, the princess's warnings and death, stage scaling, the retreat order, recruitment of neutral
// soldiers (asked once per contact), and death.
#include <gtest/gtest.h>

#include "battle/Attack.h"
#include "platform/anim/Animator.h"
#include "platform/nav/NavMeshAgent.h"
#include "soldier_test_support.h"

namespace game::test {
namespace {

// Each test gets a fresh single-play world in `w`. `dummy()` places a bare target on the layer the
// test names, and that layer decides which side will hunt it. `soldier()` runs one frame before
// handing the soldier back, so a test acts on one the world has already updated once.
struct EnemyTest : SoldierDevices {
    hv::World* w = nullptr;
    void SetUp() override { w = &single(); }
    LivingEntity& dummy(hv::Vec3 at, int32_t onLayer) {
        return get<LivingEntity>(place(*w, "Dummy", at, onLayer));
    }
    Enemy& soldier(const std::string& templ, hv::Vec3 at) {
        Enemy& e = get<Enemy>(place(*w, templ, at));
        frames(1);
        return e;
    }
};

// Ally and enemy stand 20 apart, each with two candidates of its own. Both candidates lie exactly
// 3 away, so the first choice is a tie, and the one made first is expected to win it.
TEST_F(EnemyTest, AnAllyRechoosesItsTargetButAnEnemyKeepsItsOwn) {
    Enemy& ally = soldier("P_Ally", {0, 0, 10});
    Enemy& enemy = soldier("P_Sword", {0, 0, -10});
    LivingEntity& a1 = dummy({3, 0, 10}, layer::Enemy);
    LivingEntity& b1 = dummy({-3, 0, 10}, layer::Enemy);
    LivingEntity& a2 = dummy({3, 0, -10}, layer::Player);
    LivingEntity& b2 = dummy({-3, 0, -10}, layer::Player);
    seconds(0.3f);
    EXPECT_EQ(ally.targetEntity.get(), &a1);
    EXPECT_EQ(enemy.targetEntity.get(), &a2);
    // The first targets walk out of reach (alive); the others stay.
    a1.gameObject().setPosition({30, 0, 10});
    // The old targets now stand 30 away but still live, so distance is the only thing that
    // changed. That separates the ally's repeated search from the enemy's loyalty.
    a2.gameObject().setPosition({30, 0, -10});
    seconds(0.3f);
    EXPECT_EQ(ally.targetEntity.get(), &b1) << "the ally's search runs every 0.25 s";
    EXPECT_EQ(enemy.targetEntity.get(), &a2) << "the enemy keeps a live target wherever it goes";
    // Death is what releases the enemy from its target. `b2` has stood within reach all along and
    // is taken only now.
    a2.Die();
    seconds(0.6f);
    EXPECT_EQ(enemy.targetEntity.get(), &b2);
}

TEST_F(EnemyTest, ANurseThatFindsExactlyTwoVolumesHealsNobodyThatTime) {
    // The nurse's own volume is among those found: n hurt units make n + 1 volumes.
    struct Case {
        int units;
        bool heals;
    };
    // 0 units give 1 volume, so the skill plays although nobody is there to heal. 1 unit gives 2
    // volumes and the call does nothing. 2 and 3 units give 3 and 4 volumes, and all the units are
    // healed.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, true}}) {
        SCOPED_TRACE(c.units);
        Enemy& nurse = soldier("P_Nurse", {0, 0, 15});
        std::vector<LivingEntity*> hurt;
        for (int i = 0; i < c.units; ++i) {
            hurt.push_back(&dummy({1.0f + i, 0, 15}, layer::Enemy));
            // Health is set to 50 so that a heal shows as exactly 50 plus the nurse's `damage`,
            // which serves as the healing amount.
            hurt.back()->setHealth(50);
        }
        // The count is taken before the call because the frame run inside `soldier()` may already
        // have raised the trigger. Only the difference is checked.
        const int32_t skills = nurse.enemyAnimator->triggerCount("Skill");
        nurse.Nurse_AttackCtrl();
        EXPECT_EQ(nurse.enemyAnimator->triggerCount("Skill"), skills + (c.heals ? 1 : 0));
        for (LivingEntity* h : hurt)
            EXPECT_FLOAT_EQ(h->health(), c.heals ? 50 + nurse.damage : 50);
        for (LivingEntity* h : hurt)
            w->destroy(&h->gameObject());
        // Units and nurse must be gone before the next case. Any left over would stand at the same
        // spot, be found by the next nurse and spoil the volume count.
        w->destroy(&nurse.gameObject());
        frames(1);
    }
}

TEST_F(EnemyTest, ABossWaitsItsShotsIntervalAndOnlyAWizardFires) {
    for (const char* kind : {"P_Boss", "P_Magic"}) {
        SCOPED_TRACE(kind);
        Enemy& boss = soldier(kind, {0, 0, 20});
        Attack& attack = get<Attack>(&boss.gameObject());
        // Both kinds choose among the same three attacks and wait accordingly, but only `P_Magic`
        // passes the press on to its `Attack`. For `P_Boss` the component's interval therefore
        // stays at the normal value.
        const bool wizard = std::string(kind) == "P_Magic";
        std::map<std::string, int> seen;
        // Forty calls leave room for each of the three attacks to turn up at least once.
        for (int i = 0; i < 40; ++i) {
            attack.lastFireTime = -100;  // every press may fire
            boss.Boss_EnemyAttackCtrl();
            const std::string shown = boss.enemyAnimator->lastTrigger();
            ++seen[shown];
            // The trigger just raised tells which attack was chosen, and so which of the three
            // intervals the soldier must now wait.
            const float wait = shown == "Active"    ? attack.timeBetFire_power
                               : shown == "Passive" ? attack.timeBetFire_pilsal
                                                    : attack.timeBetFire_normal;
            EXPECT_FLOAT_EQ(boss.modifiedTimeBetAttack, wait) << shown;
            // The attack component's interval follows every shot it fires.
            EXPECT_FLOAT_EQ(attack.timeBetFire, wizard ? wait : attack.timeBetFire_normal) << shown;
        }
        EXPECT_GT(seen["Active"], 0);
        EXPECT_GT(seen["Passive"], 0);
        EXPECT_GT(seen["Attack"], 0);
        // The lookups above insert a name that was missing, so a size of 3 proves that no trigger
        // other than these three was ever raised.
        EXPECT_EQ(seen.size(), 3u);
    }
}

// Equal bounds demand an exact value: on stage 100 the enemy keeps its 10, while an ally there
// still scales to between 24 and 25. Stages 1 and 4 show the ordinary scaling for each side.
TEST_F(EnemyTest, TheSpecialStageKeepsTheEnemysTemplateDamage) {
    struct Case {
        int32_t stage;
        const char* templ;
        float low;
        float high;
    };
    // Template damage 10; the commander's stored level 3 is the special stage's level.
    for (const Case c : {Case{100, "P_Sword", 10, 10}, Case{100, "P_Ally", 24, 25},
                         Case{1, "P_Sword", 20, 21}, Case{4, "P_Ally", 26, 27}}) {
        SCOPED_TRACE(std::to_string(c.stage) + " " + c.templ);
        worlds.clear();
        hv::World& d = addDevice(gameRegistry(), "solo", kSoldierAssets);
        // The choices are stored before the scene loads, so whatever reads them during loading or
        // in the first frame sees this case's stage and level.
        pref::IsSinglePlay.write(d.prefs(), true);
        pref::PlayingStageNo.write(d.prefs(), c.stage);
        pref::nowLevel.write(d.prefs(), 3);
        pref::Selected_PlayerCharacter_Name.write(d.prefs(), std::string("GaunYu"));
        ASSERT_TRUE(d.loadSceneNow("SoldierField"));
        frames(1);
        Enemy& e = get<Enemy>(place(d, c.templ, {0, 0, 0}));
        frames(1);
        EXPECT_GE(e.damage, c.low);
        EXPECT_LE(e.damage, c.high);
        // Health follows the commander's level (3): 1.5h + 9 - 1 + 2h.
        EXPECT_FLOAT_EQ(e.startingHealth, 1.5f * 50 + 9 - 1 + 2 * 50);
        // With h = 50 the sum is 75 + 9 - 1 + 100 = 183, and the soldier starts with all of it.
        EXPECT_FLOAT_EQ(e.health(), e.startingHealth);
    }
}

TEST_F(EnemyTest, TheRetreatOrderWalksAlliesBackAndIsCheckedEverySecond) {
    Enemy& ally = soldier("P_Ally", {0, 0, 10});
    hv::NavMeshAgent& agent = *ally.pathFinder;
    commander(*w).setPosition({-10, 0, 10});
    gm(*w).isOrderToBack_from_Master = true;
    seconds(0.3f);
    // The position is read back after the wait instead of assuming the one set above, because the
    // destination is compared to within a thousandth.
    const hv::Vec3 first = commander(*w).position();
    EXPECT_FLOAT_EQ(agent.stoppingDistance(), 3);
    EXPECT_EQ(ally.targetEntity->gameObject().compareTag(tag::Player), true);
    EXPECT_NEAR(hv::distance(agent.destination(), first), 0, 1e-3);
    commander(*w).setPosition(first + hv::Vec3{0, 0, 4});
    // About 0.7 s have passed since the order, so the walk still leads to the old spot. The next
    // wait brings the total to 1.5 s, past the one-second check.
    seconds(0.4f);
    EXPECT_NEAR(hv::distance(agent.destination(), first), 0, 1e-3) << "not looked at again within the second";
    seconds(0.8f);
    EXPECT_NEAR(hv::distance(agent.destination(), commander(*w).position()), 0, 1e-3);
}

TEST_F(EnemyTest, APlacedSoldiersDeathGivesNothingAndRemovesItAfterASecond) {
    Enemy& e = soldier("P_Sword", {0, 0, 0});
    // The `Ref` turns false once the object is destroyed, so it can be tested after the soldier is
    // gone, when `e` must no longer be touched.
    hv::Ref<hv::GameObject> body(&e.gameObject());
    const int32_t exp = gm(*w).exp_Count, kills = gm(*w).kill_Count;
    e.OnDamage(10000, {}, {0, 0, 1});
    EXPECT_TRUE(e.dead());
    EXPECT_EQ(e.enemyAnimator->triggerCount("Die"), 1);
    EXPECT_FALSE(e.healthSlider->gameObject().activeSelf());
    EXPECT_EQ(gm(*w).exp_Count, exp);
    EXPECT_EQ(gm(*w).kill_Count, kills);
    seconds(0.9f);
    EXPECT_TRUE(body);
    seconds(0.2f);
    EXPECT_FALSE(body);
}

struct PrincessTest : SoldierDevices {};

TEST_F(PrincessTest, HitsShowTheWarningOfTheSystemLanguageAndHerDeathLoses) {
    struct Case {
        const char* language;
        float healthAfter;
        const char* warning;
    };
    const Case cases[] = {
        {"English", 40, "The princess is in danger!!!"},
        {"English", 40.5f, "Princess is under Attack."},
        {"Korean", 40, "공주가 위험합니다!!!"},
        {"Korean", 40.5f, "공주가 공격 받고 있습니다."},
        {"Thai", 40, "เจ้าหญิงตกอยู่ในอันตราย!!!"},
        {"Thai", 41, "เจ้าหญิงอยู่ภายใต้การโจมตี"},
        {"Arabic", 12, "الاميرة في خطر !!!"},
        {"Arabic", 40.5f, "الأميرة تتعرض للهجوم."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.healthAfter));
        worlds.clear();
        hv::World& w = single(1, c.language);
        Enemy& princess = get<Enemy>(place(w, "P_Princess", {0, 0, 0}));
        frames(1);
        // The damage is worked out from her current health so that the hit leaves exactly
        // `healthAfter`. 40 still counts as danger and 40.5 does not, which pins the limit between
        // the two messages.
        princess.OnDamage(princess.health() - c.healthAfter, {}, {1, 0, 0});
        EXPECT_EQ(information(w), std::string("<color=#ff0000>") + c.warning + "</color>");
        EXPECT_FALSE(gm(w).isGameOver());
        // Taking all the remaining health brings her to exactly 0, which already counts as death.
        princess.OnDamage(princess.health(), {}, {1, 0, 0});
        EXPECT_TRUE(gm(w).isGameOver()) << "her death loses the battle";
    }
}

// `start()` must come before `touch()`, since it sets both pointers. The neutral stands at the
// origin, so contact means half a unit away and no contact means 15.
struct RecruitTest : SoldierDevices {
    hv::World* w = nullptr;
    Enemy* neutral = nullptr;
    void start(int32_t stage, std::string language = "English") {
        w = &single(stage, std::move(language));
        neutral = &get<Enemy>(place(*w, "P_Neutral", {0, 0, 0}));
        frames(1);
    }
    void touch(bool on) { commander(*w).setPosition(on ? hv::Vec3{0.5f, 0, 0} : hv::Vec3{-15, 0, 0}); }
};

TEST_F(RecruitTest, ACommanderWhoPassesWinsTheSoldierOver) {
    start(1);
    EXPECT_FALSE(neutral->isActing);
    touch(true);
    frames(3);
    EXPECT_TRUE(neutral->isActing);
    EXPECT_EQ(neutral->gameObject().layer(), layer::Player);
    EXPECT_EQ(static_cast<uint32_t>(neutral->whatIsTarget), layer::EnemyMask);
    EXPECT_FALSE(neutral->readyLabel->activeSelf());
    EXPECT_TRUE(ui(*w).inmyTeamUI->activeSelf());
}

TEST_F(RecruitTest, ARefusalIsShownOncePerContact) {
    for (const char* language : {"English", "Korean"}) {
        SCOPED_TRACE(language);
        // Clearing the worlds leaves `w` and `neutral` pointing at destroyed things until
        // `start()` sets them again.
        worlds.clear();
        start(3, language);  // stage 3 asks for level 9 and 45 gems
        touch(true);
        frames(2);  // the contact begins
        std::vector<bool> paused;
        for (int i = 0; i < 60; ++i) {
            frames(1);
            paused.push_back(gm(*w).isPartial_Pause);
        }
        // The panel opened once, at the first touch, and the spawner stays paused while it shows.
        EXPECT_EQ(std::count(paused.begin(), paused.end(), false), 0);
        EXPECT_FALSE(spawner(*w).enabled());
        EXPECT_FALSE(neutral->isActing);
        EXPECT_EQ(neutral->gameObject().layer(), layer::Default);
        EXPECT_EQ(information(*w),
                  std::string(language) == "Korean"
                      ? "보석 또는 플레이어 캐릭터의 Lv이 부족해서 아군으로 만들 수 없습니다."
                      : "Not enough Gem or Level");

        // Closing the message resumes; leaving and touching again asks again.
        ui(*w).BtnClicked();
        EXPECT_FALSE(gm(*w).isPartial_Pause);
        frames(5);
        EXPECT_FALSE(gm(*w).isPartial_Pause) << "still in contact: not asked again";
        touch(false);
        frames(5);
        touch(true);
        frames(5);
        EXPECT_TRUE(gm(*w).isPartial_Pause);
    }
}

}  // namespace
}  // namespace game::test
