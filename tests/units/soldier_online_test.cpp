// Soldiers of an online battle on two devices: the guest's copies take the master's set-up and
// values on the mirrored layer and move where the master's move; a device that joins later gets the
// set-up calls again; set-up calls from the guest are refused; experience, kills, victory and the
// two retreat orders cross the devices as the master decides.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/nav/NavMeshAgent.h"
#include "soldier_test_support.h"
#include "units/SoldierSync.h"
#include "units/SoldierText.h"

namespace game::test {
namespace {

// A soldier returned by ours or theirs is the master's own object. Its counterpart on the guest
// has to be looked up with copyOn, after a few frames have carried it across.
struct OnlineSoldierTest : SoldierDevices {
    hv::World* master = nullptr;
    hv::World* guest = nullptr;

    static void becomeNetworkedHero(hv::World& w, hv::Vec3 at) {
        // The controller spawned its commander before the room existed; one that every device knows
        // takes its place.
        if (gm(w).playerCharacter) w.destroy(gm(w).playerCharacter.get());
        // Instantiating through the network creates the hero on both devices, but only w records
        // it as its commander; the other device just holds a copy. The old commander has to be
        // destroyed before this assignment, which overwrites the reference to it.
        gm(w).playerCharacter = net(w).instantiate("GaunYu", at, hv::Quat::identity());
    }
    void SetUp() override {
        master = &device("master", {false, 1, "English"});
        guest = &device("guest", {false, 1, "English"});
        joinRoom(*master, *guest);
        becomeNetworkedHero(*master, {-10, 0, 0});
        becomeNetworkedHero(*guest, {10, 0, 0});
        frames(3);
        // Cancels the waves the spawner has scheduled, so that a test meets only the soldiers it
        // creates itself and counts of soldiers, gold and log lines stay predictable.
        spawner(*master).cancelInvoke();
        gm(*master).isAllPlayerHere = true;
        gm(*master).gold = 500;
        gm(*master).other_Gold_Client = 500;
    }
    template <class T>
    static T* copyOn(hv::World& w, const hv::Component& original) {
        // The view id is the same on every device in the room and so links an object to its copy.
        // The object must carry a NetworkView; the result is null when w knows no view with that
        // id or the copy has no T.
        const int32_t id = original.gameObject().getComponent<hv::NetworkView>()->viewId;
        hv::NetworkView* v = net(w).view(id);
        return v ? v->gameObject().getComponent<T>() : nullptr;
    }
    // The soldier the master creates last for its own side (ours) or for the guest's (theirs).
    EnemyMulti& ours(int32_t index) {
        // CreatOur appends to the list, so back() is the soldier just made. The index picks the
        // kind: the tests use 0 as the hammer and 1 as the headquarters.
        spawner(*master).CreatOur(0.2f, index);
        return *spawner(*master).OurMultis.back();
    }
    EnemyMulti& theirs(int32_t index) {
        spawner(*master).CreatEnemy(0.2f, index);
        return *spawner(*master).enemyMultis.back();
    }
    // The health and damage the spawner draws at intensity 0.2 with its default ranges at level 1.
    static constexpr float kSentHealth = 60 + (40 + 3.3f - 60) * 0.2f;
    // Both values move a fifth of the way from the first number to the one in brackets: health 60
    // + (43.3 - 60) * 0.2 = 56.66, damage 2 + (1.6 - 2) * 0.2 = 1.92.
    static constexpr float kSentDamage = 2 + (1 + 0.6f - 2) * 0.2f;
};

TEST_F(OnlineSoldierTest, TheGuestSeesEachSoldierWithTheMastersValuesOnTheMirroredLayer) {
    EnemyMulti& mine = ours(2);
    EnemyMulti& other = theirs(2);
    frames(2);
    EnemyMulti* mineThere = copyOn<EnemyMulti>(*guest, mine);
    EnemyMulti* otherThere = copyOn<EnemyMulti>(*guest, other);
    ASSERT_TRUE(mineThere && otherThere);
    EXPECT_EQ(mine.gameObject().layer(), layer::Player);
    EXPECT_EQ(mineThere->gameObject().layer(), layer::Enemy);
    EXPECT_EQ(other.gameObject().layer(), layer::Enemy);
    EXPECT_EQ(otherThere->gameObject().layer(), layer::Player);
    // "Setup" brought the spawner's values; the master doubled its own at start and streams them.
    EXPECT_NEAR(mineThere->damage, kSentDamage, 1e-4);
    // Twice 56.66 is 113.32. This is a lower bound and not an equality, so the exact maximum is
    // compared between the devices further down instead.
    EXPECT_GE(mine.startingHealth, 2 * kSentHealth - 1e-3);
    // Health and its maximum reach the guest in the stream, not in the set-up call, so the test
    // waits 18 frames, about three packets at ten a second.
    seconds(0.3f);
    for (auto [here, there] : {std::pair{&mine, mineThere}, std::pair{&other, otherThere}}) {
        EXPECT_FLOAT_EQ(there->startingHealth, here->startingHealth);
        EXPECT_FLOAT_EQ(there->health(), here->health());
        EXPECT_FLOAT_EQ(there->healthSlider->maxValue(), here->startingHealth);
    }
    // The copies run no behaviour of their own.
    EXPECT_FALSE(mineThere->pathFinder->enabled());
    EXPECT_FALSE(mineThere->hasTarget());
}

// Follows the copy frame by frame for 180 frames, three seconds, and keeps its longest single
// step. Comparing only the end positions would not tell a glide from a series of jumps.
TEST_F(OnlineSoldierTest, TheGuestsCopyGlidesWhereTheMastersSoldierWalks) {
    EnemyMulti& mine = ours(2);
    frames(2);
    SoldierSync* there = copyOn<SoldierSync>(*guest, mine);
    ASSERT_TRUE(there);
    hv::GameObject& copy = there->gameObject();
    float longestStep = 0;
    hv::Vec3 last = copy.position();
    for (int i = 0; i < 180; ++i) {
        frames(1);
        longestStep = std::max(longestStep, hv::distance(last, copy.position()));
        last = copy.position();
    }
    const float walked =
        hv::distance(mine.gameObject().position(), spawner(*master).spawnPoints[0]->position());
    // Without this guard a soldier that never left its spawn point would pass the two checks
    // below, since its copy would be both close and smooth.
    ASSERT_GT(walked, 2.0f) << "the master's soldier walked to its commander";
    EXPECT_LT(hv::distance(copy.position(), mine.gameObject().position()), 0.6f);
    // At ten packets a second a copy that jumped would move a tenth of a second's walk at once.
    EXPECT_LT(longestStep, 0.6f * mine.pathFinder->speed() / 10);

    // Triggers fired by the owner are fired on the copy.
    mine.enemyAnimator->setTrigger("Attack");
    mine.enemyAnimator->setTrigger("Attack");
    seconds(0.3f);
    // The counts of both devices are compared with each other and not with 2, so attacks the
    // soldier started by itself do not upset the check.
    EXPECT_EQ(copy.getComponent<hv::Animator>()->triggerCount("Attack"),
              mine.enemyAnimator->triggerCount("Attack"));
}

TEST_F(OnlineSoldierTest, ADeviceThatJoinsLaterGetsEverySoldierSetUp) {
    // Drops the two devices SetUp made. master and guest must not be used again until each has
    // been given its new world, which for guest happens only after the soldiers exist.
    worlds.clear();
    master = &device("master", {false, 1, "English"});
    net(*master).client().connect({"t", "r"}, "1");
    // A frame has to run between connecting and creating or joining a room, so that the connection
    // is made first.
    frames();
    net(*master).client().createRoom("battle", {2, true, true});
    frames(2);
    spawner(*master).cancelInvoke();
    gm(*master).gold = 500;
    EnemyMulti& mine = ours(3);
    EnemyMulti& hq = ours(1);
    frames(2);

    guest = &device("guest", {false, 1, "English"});
    net(*guest).client().connect({"t", "r"}, "1");
    frames();
    net(*guest).client().joinRoom("battle");
    frames(3);
    for (EnemyMulti* here : {&mine, &hq}) {
        SCOPED_TRACE(here->gameObject().name());
        EnemyMulti* there = copyOn<EnemyMulti>(*guest, *here);
        ASSERT_TRUE(there);
        EXPECT_EQ(there->gameObject().layer(), layer::Enemy);
        EXPECT_NEAR(there->damage, kSentDamage, 1e-4);
    }
    // The lookup is dereferenced without a check here because the ASSERT_TRUE in the loop has
    // already left the test if this copy is absent.
    EXPECT_FLOAT_EQ(copyOn<EnemyMulti>(*guest, hq)->health(), 2000);
}

TEST_F(OnlineSoldierTest, SetUpCallsFromTheGuestAreRefusedLoggedAndCounted) {
    EnemyMulti& mine = ours(2);
    frames(3);
    const float health = mine.health();
    EnemyMulti* there = copyOn<EnemyMulti>(*guest, mine);
    ASSERT_TRUE(there);
    auto* view = there->getComponent<hv::NetworkView>();
    // Sent from the guest to Others, the calls arrive at the master's soldier. Had the first been
    // accepted, the health compared below would have dropped to 1.
    view->rpc("Setup", hv::RpcTarget::Others, {hv::Value(1.0f), hv::Value(1.0f), hv::Value(1.0f)});
    view->rpc("SetupLayer", hv::RpcTarget::Others, {hv::Value("Enemy")});
    frames(2);
    EXPECT_FLOAT_EQ(mine.health(), health);
    EXPECT_EQ(mine.gameObject().layer(), layer::Player);
    EXPECT_EQ(net(*master).drops().notFromMaster, 2u);
    EXPECT_TRUE(master->log().contains("Setup"));
}

TEST_F(OnlineSoldierTest, TheMastersSetUpIsBoundedWhereItEntersTheGuest) {
    EnemyMulti& mine = ours(2);
    frames(2);
    EnemyMulti* there = copyOn<EnemyMulti>(*guest, mine);
    ASSERT_TRUE(there);
    const float damage = there->damage;
    auto* view = mine.getComponent<hv::NetworkView>();
    // Only the second argument is bad; 50 and 1 are acceptable, so a refusal can come from the
    // damage alone. The NaN case works too: a stored NaN equals nothing and would fail the
    // comparison.
    for (float bad : {-1.0f, 1.0e9f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        view->rpc("Setup", hv::RpcTarget::Others, {hv::Value(50.0f), hv::Value(bad), hv::Value(1.0f)});
        frames(2);
        EXPECT_FLOAT_EQ(there->damage, damage) << bad;
    }
    view->rpc("SetupLayer", hv::RpcTarget::Others, {hv::Value("Default")});
    frames(2);
    EXPECT_EQ(there->gameObject().layer(), layer::Enemy);
    EXPECT_TRUE(guest->log().contains("Setup refused"));
}

TEST_F(OnlineSoldierTest, AHitOnAHammerRewardsTheOtherSidesPlayerWithTwo) {
    EnemyMulti& guestsHammer = theirs(0);
    EnemyMulti& mastersHammer = ours(0);
    frames(2);
    const int32_t masterExp = gm(*master).exp_Count, guestExp = gm(*guest).exp_Count;
    // Both hits are dealt on the master's objects, because the master decides the reward and logs
    // it for either side. The player on the opposite side of the hammer gets 2 and the other count
    // must not move.
    guestsHammer.OnDamage(1, {}, {0, 0, 1});
    frames(2);
    EXPECT_EQ(gm(*master).exp_Count, masterExp + 2);
    EXPECT_EQ(gm(*guest).exp_Count, guestExp);
    mastersHammer.OnDamage(1, {}, {0, 0, 1});
    frames(2);
    EXPECT_EQ(gm(*guest).exp_Count, guestExp + 2);
    EXPECT_EQ(gm(*master).exp_Count, masterExp + 2);
    EXPECT_EQ(logCount(*master, soldierlog::ExpOnMaster), 1);
    EXPECT_EQ(logCount(*master, soldierlog::ExpOnGuest), 1);
}

TEST_F(OnlineSoldierTest, TheGuestsSoldiersFollowTheGuestsOrder) {
    EnemyMulti& mine = ours(2);
    EnemyMulti& other = theirs(2);
    // On the master, this flag is the guest's order and steers the soldiers in enemyMultis;
    // isOrderToBack_from_Master steers the master's own. Mixing them up would send the wrong side
    // back.
    gm(*master).isOrderToBack_from_Local = true;
    seconds(1.2f);
    ASSERT_TRUE(other.targetEntity);
    auto* guestHero = other.targetEntity->getComponent<hv::NetworkView>();
    EXPECT_FALSE(guestHero->isMine()) << "the guest's soldier walks back to the guest's commander";
    EXPECT_FLOAT_EQ(other.pathFinder->stoppingDistance(), 3);
    EXPECT_EQ(logCount(*master, soldierlog::FallBack), 0) << "the master's own soldiers have no order";
    // Both orders are now in force. The log line belongs to the master's own soldiers and may
    // repeat, hence a count above zero and not exactly one.
    gm(*master).isOrderToBack_from_Master = true;
    seconds(1.2f);
    EXPECT_GT(logCount(*master, soldierlog::FallBack), 0);
    EXPECT_EQ(mine.targetEntity.get(), gm(*master).playerCharacter->getComponent<LivingEntity>());
}

TEST_F(OnlineSoldierTest, TheFallOfTheGuestsHeadquartersWinsForTheMaster) {
    EnemyMulti& hq = theirs(1);
    frames(2);
    EXPECT_FLOAT_EQ(hq.health(), 2000);
    EXPECT_FLOAT_EQ(hq.pathFinder->speed(), 0);
    const int32_t kills = gm(*master).kill_Count;
    hq.OnDamage(5000, {}, {0, 0, 1});
    frames(2);
    EXPECT_EQ(gm(*master).kill_Count, kills + 1);
    EXPECT_TRUE(gm(*master).isGameOver());
    EXPECT_TRUE(gm(*guest).isGameOver());
    // The end of the battle is known on both devices within two frames, while the victory window
    // opens later, after about two seconds, and only for the winner.
    seconds(2.1f);
    EXPECT_TRUE(gm(*master).winPopUp);
    EXPECT_FALSE(gm(*guest).winPopUp);
}

TEST_F(OnlineSoldierTest, APracticeEnemyIsStrongerNeverRunsOutOfGoldAndHuntsTheCommander) {
    // The practice flag has to be set before the soldier is created, as the stronger values are
    // applied then. No frame runs before the checks, so the doubling at start is not in them yet:
    // 1.1 * 56.66 = 62.33 health and 1.1 * 1.92 = 2.11 damage.
    gm(*master).isExcercisePlay = true;
    gm(*master).other_Gold_Client = 0;
    EnemyMulti& enemy = theirs(2);
    EXPECT_EQ(gm(*master).other_Gold_Client, 100000);
    EXPECT_EQ(logCount(*master, soldierlog::PracticeEnemy), 1);
    EXPECT_NEAR(enemy.startingHealth, 1.1f * kSentHealth, 1e-3);
    EXPECT_NEAR(enemy.damage, 1.1f * kSentDamage, 1e-4);
    EXPECT_EQ(enemy.targetEntity.get(), gm(*master).playerCharacter->getComponent<LivingEntity>());
    EXPECT_EQ(enemy.gameObject().layer(), layer::Enemy);
}

TEST_F(OnlineSoldierTest, NoWaveComesUntilBothPlayersAreInTheRoom) {
    gm(*master).isAllPlayerHere = false;
    EnemySpawner& s = spawner(*master);
    gm(*master).nowReturnSoldierTime = 3;
    s.SpawnWave_Enemy();
    EXPECT_EQ(s.wave, 1);
    // The countdown is reset even when no wave is sent: 3 becomes 0 while the wave number stays 1.
    EXPECT_FLOAT_EQ(gm(*master).nowReturnSoldierTime, 0);
    EXPECT_TRUE(s.OurMultis.empty());
    gm(*master).isAllPlayerHere = true;
    s.SpawnWave_Enemy();
    EXPECT_EQ(s.wave, 2);
    EXPECT_EQ(s.OurMultis.size(), 2u);
    EXPECT_EQ(s.enemyMultis.size(), 2u);
    // The guest pays for its soldiers on its own device.
    frames(2);
    // Two soldiers at 5 each leave 490. The two made for the guest's side cost the master nothing.
    EXPECT_EQ(gm(*master).gold, 500 - 2 * 5);
}

}  // namespace
}  // namespace game::test
