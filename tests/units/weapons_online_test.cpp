// Weapons in a room of two devices: one swing, shot, bomb or attack effect is one hit, decided on the
// master and agreed by the guest; arrows and bombs exist on both devices on mirrored sides, and only
// their owner removes them.
#include <gtest/gtest.h>

#include "battle/Attack.h"
#include "battle/AttackEffect.h"
#include "rules/GameNames.h"
#include "units/ArrowCtrl.h"
#include "units/ArrowShootMulti.h"
#include "units/SideSpawn.h"
#include "units/SwordDamage.h"
#include "weapons_test_support.h"

namespace game::test {
namespace {

// The guest is the attacker in most of these tests, so a hit has to travel to the master to be
// decided and back again before both targets agree.
struct OnlineWeapons : WeaponDevices {
    hv::World* master = nullptr;
    hv::World* guest = nullptr;

    void SetUp() override {
        master = &device("master", false);
        guest = &device("guest", false);
        joinRoom(*master, *guest);
    }
    // The scene's target at `at`, on `masterLayer` on the master and the mirrored layer on the guest
    // (as each device sees the sides).
    void placeTarget(hv::Vec3 at, int32_t masterLayer) {
        // The target belongs to the scene and exists separately on each device, so it is moved
        // twice. Giving both the same layer would make it a friend on one device and an enemy on
        // the other.
        for (hv::World* w : {master, guest}) {
            hv::GameObject* t = w->find("Target");
            t->setPosition(at);
            t->setLayer(w == master ? masterLayer : side::mirrored(masterLayer));
        }
        frames(2);
    }
    template <class T>
    static T* copyOf(hv::World& w, const hv::GameObject& original) {
        hv::NetworkView* v = net(w).view(original.getComponent<hv::NetworkView>()->viewId);
        return v ? v->gameObject().getComponent<T>() : nullptr;
    }
    // The guest's commander and its copy on the master.
    std::pair<hv::GameObject*, hv::GameObject*> guestHero(const std::string& id) {
        hv::GameObject* hero = net(*guest).instantiate(id, {}, hv::Quat());
        // Gives the hero time to appear on the master before its copy is looked up.
        frames(40);
        auto* there = copyOf<Attack>(*master, *hero);
        // A fatal assertion cannot be used in a function that returns a value, so the callers
        // check the second pointer themselves before they use it.
        EXPECT_NE(there, nullptr);
        return {hero, there ? &there->gameObject() : nullptr};
    }
};

// Both devices see the weapon touch the target, so a hit counted on each would leave 100 - 2 *
// damage. One damage on both shows that a single hit was decided and passed on.
TEST_F(OnlineWeapons, OneSwingOfACommanderSwitchedOnOnBothDevicesIsOneHit) {
    auto [hero, heroOnMaster] = guestHero("GaunYu");
    ASSERT_NE(heroOnMaster, nullptr);
    placeTarget({0, 0, 1.5f}, layer::Player);
    const float damage = hero->getComponent<Attack>()->damage;
    hero->findChild("Weapon")->setActive(true);
    heroOnMaster->findChild("Weapon")->setActive(true);
    seconds(0.3f);
    EXPECT_FLOAT_EQ(target(*master).health(), 100 - damage);
    EXPECT_FLOAT_EQ(target(*guest).health(), 100 - damage);
}

TEST_F(OnlineWeapons, TheMasterOnlySwordHurtsOnTheMasterOnce) {
    auto [hero, heroOnMaster] = guestHero("GaunYu");
    ASSERT_NE(heroOnMaster, nullptr);
    placeTarget({0, 0, 1.5f}, layer::Player);
    for (hv::GameObject* wielder : {hero, heroOnMaster}) {
        // Each blade is created in its wielder's own world. At z = 1 and 2 long it covers 0 to 2
        // in front of the wielder, which includes the target at 1.5.
        hv::GameObject* blade = wielder->world().createObject("MasterSword", wielder);
        blade->setLocalPosition({0, 1, 1});
        auto* box = blade->addComponent<hv::BoxCollider>();
        box->setIsTrigger(true);
        box->setSize({2, 2, 2});
        blade->addComponent<SwordDamage>()->wielder = wielder;
    }
    seconds(0.3f);
    const float damage = hero->getComponent<Attack>()->damage;
    EXPECT_FLOAT_EQ(target(*master).health(), 100 - damage);
    EXPECT_FLOAT_EQ(target(*guest).health(), 100 - damage);
}

TEST_F(OnlineWeapons, AnArrowSpawnedWithAnUnboundedDamageIsCutOnTheOtherDevice) {
    // The arrow starts at (50, 1, 50), far from the target, so it is still there to be looked up
    // two frames later. 1e30 is finite, so a check for infinity alone would let it through.
    hv::GameObject* arrow = side::spawn(*guest, templates::CrossBowArrow, {50, 1, 50}, hv::Quat(),
                                        layer::Player, {hv::Value(1e30f)});
    ASSERT_NE(arrow, nullptr);
    frames(2);
    auto* there = copyOf<ArrowCtrl>(*master, *arrow);
    ASSERT_NE(there, nullptr);
    EXPECT_FLOAT_EQ(there->damage, ArrowCtrl::kMaxGivenDamage);
}

TEST_F(OnlineWeapons, AnArrowFliesOnBothDevicesForMirroredSidesAndOnlyItsOwnerRemovesIt) {
    auto [hero, heroOnMaster] = guestHero("HaHooYun");
    ASSERT_NE(heroOnMaster, nullptr);
    placeTarget({0, 0, 4}, layer::Player);
    hero->getComponent<Attack>()->Fire("Normal");
    // Long enough for the arrow to have been shot and to exist on both devices, short enough that
    // it has not yet reached the target 4 units away.
    seconds(0.35f);
    std::vector<ArrowCtrl*> mine = all<ArrowCtrl>(*guest);
    std::vector<ArrowCtrl*> theirs = all<ArrowCtrl>(*master);
    ASSERT_EQ(mine.size(), 1u) << "one arrow for a normal shot, shot by the archer's own device";
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(mine[0]->gameObject().layer(), layer::Player);
    EXPECT_EQ(theirs[0]->gameObject().layer(), layer::Enemy);
    EXPECT_FLOAT_EQ(theirs[0]->damage, 25);
    // The master's copy cannot remove the guest's arrow.
    hv::Ref<hv::GameObject> copy(&theirs[0]->gameObject());
    theirs[0]->DestroyArrow();
    frames(2);
    EXPECT_TRUE(copy);
    seconds(0.5f);
    // One arrow of 25 leaves 75 on both devices; a hit counted on each would leave 50.
    EXPECT_FLOAT_EQ(target(*master).health(), 75);
    EXPECT_FLOAT_EQ(target(*guest).health(), 75);
    EXPECT_FALSE(copy) << "the owner's removal reached the master";
    EXPECT_TRUE(all<ArrowCtrl>(*guest).empty());
}

TEST_F(OnlineWeapons, TheBombGoesOffOnBothDevicesHurtsOnceAndItsOwnerRemovesIt) {
    placeTarget({1.5f, 0, 0}, layer::Enemy);
    hv::GameObject* bomb = side::spawn(*master, templates::BombEnemy, {}, hv::Quat(), layer::Player);
    ASSERT_NE(bomb, nullptr);
    frames(2);
    hv::GameObject* bombOnGuest = &copyOf<hv::NetworkView>(*guest, *bomb)->gameObject();
    EXPECT_EQ(bombOnGuest->layer(), layer::Enemy);
    // Both bombs are watched through Refs because they are destroyed before the last two checks.
    hv::Ref<hv::GameObject> a(bomb), b(bombOnGuest);
    seconds(3.1f);
    // One explosion at 1.5 units takes 90 of the 100; a second one counted from the guest's copy
    // would leave -80.
    EXPECT_FLOAT_EQ(target(*master).health(), 10);
    EXPECT_FLOAT_EQ(target(*guest).health(), 10);
    EXPECT_TRUE(bombOnGuest->findChild("BigExplosion")->activeSelf());
    // The bomb outlives its explosion for a while, so the effect can be seen above; by 5.2 seconds
    // the owner has removed it on both devices.
    seconds(2.1f);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(OnlineWeapons, OfTheEffectCopiesEveryDeviceMakesOnlyTheAttackersHurts) {
    auto [hero, heroOnMaster] = guestHero("GaunYu");
    ASSERT_NE(heroOnMaster, nullptr);
    placeTarget({0, 0, 2.2f}, layer::Player);
    const Attack& attack = *hero->getComponent<Attack>();
    hero->getComponent<Attack>()->Fire("Power");
    seconds(1.0f);
    for (hv::World* w : {master, guest}) {
        SCOPED_TRACE(w->deviceName());
        std::vector<AttackEffect*> copies = all<AttackEffect>(*w);
        ASSERT_EQ(copies.size(), 2u) << "each device spawned one";
        // Which of the two copies hurts depends on who made it, and their order in the list is not
        // fixed, so only the sum is checked.
        EXPECT_EQ(copies[0]->hurts + copies[1]->hurts, 1);
        for (AttackEffect* e : copies) {
            EXPECT_EQ(e->hero.get(), w == guest ? hero : heroOnMaster);
            EXPECT_EQ(e->gameObject().layer(), w == guest ? layer::Player : layer::Enemy);
        }
    }
    seconds(1.0f);
    // The weapon's hit and one explosion of 1.5 x the base damage, as in a single-player battle.
    const float expected = 100 - attack.damage - 42;
    EXPECT_FLOAT_EQ(target(*master).health(), expected);
    EXPECT_FLOAT_EQ(target(*guest).health(), expected);
}

}  // namespace
}  // namespace game::test
