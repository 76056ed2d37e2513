// The commander's attack away from the scenario scripts: the mark table, the reload and empty
// states, and the routing of an attack through the master client of an online battle.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/Attack.h"
#include "battle/NormalAttackCtrl.h"
#include "battle/PlayerControllerTotal.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/services/Network.h"
#include "platform/ui/Image.h"
#include "rules/GameNames.h"
#include "support/Devices.h"

namespace game {
namespace {

// Plays heroes' attacks in one or two simulated worlds and checks the outcome through attack
// states, health bar marks and effect objects counted by name. The fixture builds each world with
// its preferences, steps the worlds in frames of 0.01 s and finds one device's copy of another
// device's hero. The online tests join two worlds into a room, instantiate heroes, run frames so
// that messages arrive, and only then look at the results. Waits are written as frame counts, so
// changing the step changes which side of a delay each check falls on.
const hv::Registry& registry() {
    return gameRegistry();
}

struct Devices : hv::test::Devices {
    hv::World& device(const std::string& name, bool singlePlay) {
        hv::World& w = addDevice(registry(), name, HALVICOR_SOURCE_DIR "/assets");
        pref::IsSinglePlay.write(w.prefs(), singlePlay);
        pref::Selected_PlayerCharacter_Name.write(w.prefs(), "GaunYu");
        return w;
    }
    // Hides the base method to give it a 0.01 s default step, so frames(40) stands for 0.4 s. The
    // qualified call is needed, as a plain frames(n, dt) would call itself.
    void frames(int n = 1, float dt = 0.01f) { hv::test::Devices::frames(n, dt); }
    // Compares whole names, so an instance is found only with its "(Clone)" suffix.
    static int count(hv::World& w, const std::string& name) {
        int n = 0;
        w.forEachSceneObject([&](hv::GameObject& o) { n += o.name() == name; });
        return n;
    }
    template <class T>
    static T* copyOf(hv::World& w, const hv::GameObject& original) {
        // Both devices know a networked object by the same view id, which is what links the
        // copies. The original must carry a NetworkView; a device without that id gives null, and
        // so does a copy without a T.
        hv::NetworkView* v = net(w).view(original.getComponent<hv::NetworkView>()->viewId);
        return v ? v->gameObject().getComponent<T>() : nullptr;
    }
};

TEST(NormalAttackMarks, EachHeroIdShowsItsKindAndRangedHeroesNone) {
    using K = NormalAttackCtrl::Kind;
    // Names appear with and without "(Clone)" because the id is looked for inside the object's
    // name, and a name holding no listed id, even an empty one, gives None.
    const std::vector<std::pair<std::string, K>> cases = {
        {"GaunYu(Clone)", K::Blade},
        {"CaoCao(Clone)", K::Blade},
        {"SonShangHyang", K::Blade},
        {"SonGuan(Clone)", K::Blade},
        {"ZhangBi(Clone)", K::Punch},
        {"JunWei", K::Punch},
        {"SaMaYi(Clone)", K::Punch},
        {"ZhoWoon(Clone)", K::Slash},
        {"YuPo", K::Slash},
        {"HwangGae(Clone)", K::Slash},
        {"RyuBi(Clone)", K::Kick},
        {"HuJeo", K::Kick},
        {"JooYu(Clone)", K::Kick},
        {"SuSu(Clone)", K::None},
        {"HaHooYun(Clone)", K::None},
        {"SunYu(Clone)", K::None},
        {"JegalRyang(Clone)", K::None},
        {"BangTong(Clone)", K::None},
        {"", K::None},
        // The blade ids are asked first, so a name holding two ids takes the blade.
        {"RyuBi_GaunYu", K::Blade},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(NormalAttackCtrl::kindFor(name), kind) << name;
}

TEST_F(Devices, ReloadIsRefusedUnlessTheMagazineIsShortAndThenTakesReloadTime) {
    hv::World& w = device("A", true);
    hv::GameObject* hero = net(w).instantiate("GaunYu", {}, hv::Quat());
    ASSERT_NE(hero, nullptr);
    frames();
    Attack& attack = *hero->getComponent<Attack>();
    ASSERT_EQ(attack.state(), Attack::State::Ready);
    EXPECT_FALSE(attack.Reload()) << "a full magazine needs no reload";

    // The reserve is emptied along with the magazine, so a refusal here can't come from a full
    // magazine.
    attack.magAmmo = 0;
    attack.ammoRemain = 0;
    EXPECT_FALSE(attack.Reload()) << "no reserve left";

    attack.ammoRemain = 5;
    attack.reloadTime = 0.5f;
    EXPECT_TRUE(attack.Reload());
    EXPECT_EQ(attack.state(), Attack::State::Reload);
    EXPECT_FALSE(attack.Reload()) << "already reloading";
    // 45 frames make 0.45 s, just short of the 0.5 s reload; the next 10 bring it to 0.55 s, just
    // past it.
    frames(45);
    EXPECT_EQ(attack.state(), Attack::State::Reload);
    frames(10);
    EXPECT_EQ(attack.state(), Attack::State::Ready);
}

TEST_F(Devices, AShotThatLeavesNoAmmoEmptiesTheAttackAndItFiresNoMore) {
    hv::World& w = device("A", true);
    hv::GameObject* hero = net(w).instantiate("GaunYu", {}, hv::Quat());
    frames(40);
    Attack& attack = *hero->getComponent<Attack>();
    // Setting the magazine to 0 leaves the state alone; it is Fire that finds no ammo left and
    // moves to Empty.
    attack.magAmmo = 0;
    attack.Fire("Normal");
    EXPECT_EQ(attack.state(), Attack::State::Empty);
    frames(20);
    EXPECT_EQ(count(w, "GaunYu_Effect_Normal(Clone)"), 1) << "the shot that emptied it still shows";
    // Past the interval, while the first effect is still alive (0.6 s).
    frames(15);
    // This press comes 0.35 s after the first and is checked at 0.5 s, when the first effect still
    // exists. A second effect would therefore raise the count to 2.
    attack.Fire("Normal");
    frames(15);
    EXPECT_EQ(count(w, "GaunYu_Effect_Normal(Clone)"), 1);
}

TEST_F(Devices, SideMarksShowTheMastersHeroWithTheCrownOnBothDevices) {
    hv::World& master = device("M", false);
    hv::World& guest = device("G", false);
    joinRoom(master, guest);
    hv::GameObject* masterHero = net(master).instantiate("GaunYu", {}, hv::Quat());
    hv::GameObject* guestHero = net(guest).instantiate("RyuBi", {10, 0, 0}, hv::Quat());
    // The copies must have reached the other device before the table below is built, since copyOf
    // looks them up at once.
    frames(3);
    struct Case {
        hv::World* device;
        hv::GameObject* hero;
        bool crown;
        // The layer depends on who is looking: a device puts its own hero on 9 and the other
        // player's on 10, while the crown follows the master's hero everywhere.
        int32_t layer;
    };
    const std::vector<Case> cases = {
        {&master, masterHero, true, 9},
        {&master,
         copyOf<hv::NetworkView>(master, *guestHero)
             ? &copyOf<hv::NetworkView>(master, *guestHero)->gameObject()
             : nullptr,
         false, 10},
        {&guest, guestHero, false, 9},
        {&guest,
         copyOf<hv::NetworkView>(guest, *masterHero)
             ? &copyOf<hv::NetworkView>(guest, *masterHero)->gameObject()
             : nullptr,
         true, 10},
    };
    for (const Case& c : cases) {
        // A copy that never arrived is null in the table, and this stops the test before the trace
        // reads its name.
        ASSERT_NE(c.hero, nullptr);
        SCOPED_TRACE(c.device->deviceName() + " " + c.hero->name());
        EXPECT_EQ(c.hero->findChild("HealthBar/Crown")->activeSelf(), c.crown);
        EXPECT_EQ(c.hero->findChild("HealthBar/Skull")->activeSelf(), !c.crown);
        const hv::Color fill = c.hero->findChild("HealthBar/Fill")->getComponent<hv::Image>()->color();
        EXPECT_EQ(fill, c.crown ? kCrownFillColor : kSkullFillColor);
        EXPECT_EQ(c.hero->layer(), c.layer);
    }
    EXPECT_EQ(PlayerControllerTotal::LocalPlayerInstance(master), masterHero);
    EXPECT_EQ(PlayerControllerTotal::LocalPlayerInstance(guest), guestHero);
}

TEST_F(Devices, TheGuestsAttackGoesThroughTheMasterAndEveryDeviceSpawnsItsOwnCopy) {
    hv::World& master = device("M", false);
    hv::World& guest = device("G", false);
    joinRoom(master, guest);
    hv::GameObject* guestHero = net(guest).instantiate("RyuBi", {}, hv::Quat());
    frames(40);
    guestHero->getComponent<Attack>()->Fire("Normal");
    frames(5);
    // Only 0.05 s have passed since the press; the 15 frames below bring it to 0.2 s, beyond the
    // delay.
    EXPECT_EQ(count(master, "RyuBi_Effect_Normal(Clone)"), 0) << "the effect waits its 0.1 s";
    EXPECT_EQ(count(guest, "RyuBi_Effect_Normal(Clone)"), 0);
    frames(15);
    // The master's broadcast reaches both devices; each spawns one networked copy, seen by both.
    EXPECT_EQ(count(master, "RyuBi_Effect_Normal(Clone)"), 2);
    EXPECT_EQ(count(guest, "RyuBi_Effect_Normal(Clone)"), 2);

    // An unknown fire type sends nothing.
    frames(40);
    guestHero->getComponent<Attack>()->Fire("Kick");
    frames(100);
    // Counts can't be negative, so a sum of 0 means neither effect exists.
    EXPECT_EQ(count(master, "RyuBi_Effect_Power(Clone)") + count(master, "RyuBi_Effect_PilSal(Clone)"), 0);
}

TEST_F(Devices, EffectBroadcastsFromTheGuestAndAttackRequestsForAnotherOwnersHeroAreRefused) {
    hv::World& master = device("M", false);
    hv::World& guest = device("G", false);
    joinRoom(master, guest);
    hv::GameObject* masterHero = net(master).instantiate("GaunYu", {}, hv::Quat());
    hv::GameObject* guestHero = net(guest).instantiate("RyuBi", {}, hv::Quat());
    frames(40);
    // The guest forges the master's broadcast for its own hero.
    guestHero->getComponent<hv::NetworkView>()->rpc(rpc::ShotEffect_A_ProcessOnClients, hv::RpcTarget::All);
    // And asks the master to attack with the master's hero.
    Attack* masterHeroOnGuest = copyOf<Attack>(guest, *masterHero);
    // This is the guest's copy of a hero the master owns, so the request below comes from a device
    // that doesn't own it.
    ASSERT_NE(masterHeroOnGuest, nullptr);
    masterHeroOnGuest->getComponent<hv::NetworkView>()->rpc(
        rpc::ShotProcessOnServer, hv::RpcTarget::MasterClient, {hv::Value(std::string("Normal"))});
    // 0.5 s is longer than the effect's 0.1 s wait but shorter than its 0.6 s life, so an effect
    // that got through would still be there to count.
    frames(50);
    EXPECT_EQ(count(master, "RyuBi_Effect_Normal(Clone)"), 0);
    EXPECT_EQ(count(guest, "RyuBi_Effect_Normal(Clone)"), 0);
    EXPECT_EQ(count(master, "GaunYu_Effect_Normal(Clone)"), 0);
    // Missing effects alone could also mean that the forged broadcast never arrived; the master's
    // drop counter shows that it did and was turned away for its sender.
    EXPECT_GE(net(master).drops().notFromMaster, 1u);
}

}  // namespace
}  // namespace game
