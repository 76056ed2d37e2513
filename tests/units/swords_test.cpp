// Sword hit volumes: whom they hurt, how much, how often per swing, and the local commander's own
// hit-stop.
#include <gtest/gtest.h>

#include "battle/Attack.h"
#include "data/DataTypes.h"
#include "data/PrefKeys.h"
#include "platform/PlatformTypes.h"
#include "platform/audio/AudioSource.h"
#include "rules/GameNames.h"
#include "units/ArrowAttack.h"
#include "units/PlayerHealth.h"
#include "units/SwordDamage.h"
#include "units/SwordDamageMulti.h"
#include "weapons_test_support.h"

namespace game::test {
namespace {

struct Swords : WeaponDevices {
    hv::World* w = nullptr;
    void SetUp() override { w = &device("A", true); }

    // A hero on "Player" whose attack deals `damage`, holding a switched-off sword volume of
    // `reach` half-size around its own place.
    template <class Sword>
    Sword& wield(float damage, float reach = 2, const std::string& name = "Hero") {
        // The wielder carries everything the sword asks about: its layer gives the side, its
        // Attack the damage. Destroying this object also removes the sword, which is its child,
        // and the tests clean up that way.
        hv::GameObject* hero = w->createObject(name);
        hero->setLayer(layer::Player);
        hero->setTag(std::string(tag::Player));
        hero->addComponent<Attack>()->damage = damage;
        hv::GameObject* blade = w->createObject("Sword", hero);
        // Switched off before any component is added, so the sword first becomes active in the
        // test's own swing, with its wielder already set. The damage is read at that moment.
        blade->setActive(false);
        auto* box = blade->addComponent<hv::BoxCollider>();
        box->setIsTrigger(true);
        // The size is a full extent, so a reach of 2 gives a box 4 wide, from -2 to 2 around the
        // hero.
        box->setSize({reach * 2, 4, reach * 2});
        auto* sword = blade->addComponent<Sword>();
        sword->wielder = hero;
        return *sword;
    }
    // On for a tenth of a second and off again long enough for the physics to see it (a hit slows
    // the game down for a moment).
    void swing(hv::Behaviour& sword) {
        sword.gameObject().setActive(true);
        seconds(0.1f);
        sword.gameObject().setActive(false);
        // The pause matters for a second swing: the sword has to be seen as off before it may hurt
        // the same unit again.
        seconds(0.1f);
    }
};

TEST_F(Swords, AnArcherIsHurtFromThreeUnitsButNotFromFour) {
    struct Case {
        float distance;
        float loss;
    };
    for (const Case c : {Case{3, 30}, Case{4, 0}}) {
        SCOPED_TRACE(c.distance);
        // A reach of 6 puts both distances well inside the volume, so a missed archer at 4 is the
        // work of the distance rule and not of the box. The soldier stands equally far away on the
        // other axis and loses 30 both times.
        auto& sword = wield<SwordDamageMulti>(30, 6);
        LivingEntity& archer = unit(*w, "Archer", layer::Enemy, {c.distance, 0, 0}, tag::ArrowMan);
        LivingEntity& soldier = unit(*w, "Soldier", layer::Enemy, {0, 0, c.distance});
        swing(sword);
        EXPECT_FLOAT_EQ(archer.health(), 100 - c.loss);
        EXPECT_FLOAT_EQ(soldier.health(), 70) << "the rule is the archers' only";
        // Both cases share one world, so the units of the first have to be gone, with a frame for
        // the removal, before the second places its own.
        w->destroy(sword.wielder.get());
        w->destroy(&archer.gameObject());
        w->destroy(&soldier.gameObject());
        frames();
    }
}

TEST_F(Swords, ASwordHurtsOnlyTheOtherSideAndTheMasterOnlySwordNothingInSinglePlay) {
    struct Case {
        const char* name;
        bool multi;
        int32_t targetLayer;
        float loss;
    };
    const std::vector<Case> cases = {
        {"other side", true, layer::Enemy, 30},
        {"own side", true, layer::Player, 0},
        {"neutral, on the default layer", true, layer::Default, 0},
        {"master-only sword in a single-player battle", false, layer::Enemy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast gives both branches the common base type, so the conditional yields a reference
        // to the sword itself.
        hv::Behaviour& sword =
            c.multi ? static_cast<hv::Behaviour&>(wield<SwordDamageMulti>(30)) : wield<SwordDamage>(30);
        LivingEntity& target = unit(*w, "Target", c.targetLayer, {0, 0, 1});
        swing(sword);
        EXPECT_FLOAT_EQ(target.health(), 100 - c.loss);
        // The parent is the hero made by wield, and the sword goes with it.
        w->destroy(sword.gameObject().parent());
        w->destroy(&target.gameObject());
        frames();
    }
    EXPECT_TRUE(w->log().contains("일단접촉 실행되었다")) << "the master-only sword logs its contact";
}

TEST_F(Swords, OneSwingHurtsAUnitWithTwoVolumesOnceAndTheNextSwingAgain) {
    auto& sword = wield<SwordDamageMulti>(30);
    // The last argument gives the target its second volume. Counting volumes would take 60 in the
    // first swing and leave 40; remembering the target for good would leave 70 after the second.
    // One hit per unit and swing gives 70, then 40.
    LivingEntity& target = unit(*w, "Target", layer::Enemy, {0, 0, 1}, "Untagged", 100, true);
    swing(sword);
    EXPECT_FLOAT_EQ(target.health(), 70);
    swing(sword);
    EXPECT_FLOAT_EQ(target.health(), 40);
}

// Covers two sources of damage: ArrowAttack for a wielder tagged as an archer, Attack for a
// commander. The archer is built by hand because wield makes only wielders with an Attack. Before
// activation the sword still holds its default of 1.5.
TEST_F(Swords, TheDamageIsReadFromTheWielderAtTheFirstSwing) {
    // An archer wielder: its own damage.
    hv::GameObject* archer = w->createObject("StageArcher");
    archer->setLayer(layer::Player);
    archer->setTag(std::string(tag::ArrowMan));
    archer->addComponent<ArrowAttack>()->damage = 17;
    hv::GameObject* blade = w->createObject("Sword", archer);
    blade->setActive(false);
    blade->addComponent<hv::BoxCollider>()->setIsTrigger(true);
    auto* sword = blade->addComponent<SwordDamage>();
    sword->wielder = archer;
    auto& heroSword = wield<SwordDamageMulti>(41);
    EXPECT_FLOAT_EQ(heroSword.swordDamage, 1.5f) << "until the first swing";
    blade->setActive(true);
    heroSword.gameObject().setActive(true);
    frames(2);
    EXPECT_FLOAT_EQ(sword->swordDamage, 17);
    EXPECT_FLOAT_EQ(heroSword.swordDamage, 41);
}

TEST_F(Swords, TheLocalCommandersOwnHitPlaysItsSoundAndSlowsTheGameByTheAttackKind) {
    struct Case {
        const char* kind;
        bool normal;
        float scale;
    };
    for (const Case c : {Case{"normal", true, 0.4f}, Case{"power", false, 0.3f}}) {
        SCOPED_TRACE(c.kind);
        // The hero gets the name of a spawned commander and is recorded below as this device's
        // playerCharacter, so the blow counts as the local commander's own.
        auto& sword = wield<SwordDamageMulti>(30, 2, "GaunYu(Clone)");
        hv::GameObject& hero = *sword.wielder;
        auto* audio = hero.addComponent<hv::AudioSource>();
        auto* health = hero.addComponent<PlayerHealth>();
        // Three different names, so that the check on hit_1 shows which entry was played.
        health->hitClip = {"hit_0", "hit_1", "hit_2"};
        health->playerAudioPlayer = audio;
        Attack& attack = *hero.getComponent<Attack>();
        // The sword tells the kind of attack from the firing interval: the normal interval slows
        // time to 0.4, the power interval to 0.3.
        attack.timeBetFire = c.normal ? attack.timeBetFire_normal : attack.timeBetFire_power;
        GameManager::instance(*w)->playerCharacter = &hero;
        unit(*w, "Target", layer::Enemy, {0, 0, 1});
        // The world is shared by both cases, so without this the line logged in the first would
        // satisfy the second.
        w->log().clear();
        sword.gameObject().setActive(true);
        // Runs exactly one frame of 0.02 s, because the slowdown is short: ten frames later the
        // time scale is back at 1.
        hv::test::Devices::frames(1, 0.02f);
        EXPECT_FLOAT_EQ(w->time().timeScale, c.scale);
        EXPECT_TRUE(w->log().contains("이공격은 주인공이 때린거 "));
        EXPECT_EQ(audio->lastClip(), "hit_1");
        frames(10);
        EXPECT_FLOAT_EQ(w->time().timeScale, 1);
        w->destroy(&hero);
        w->destroy(w->find("Target"));
        frames();
    }
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// Stand-ins for the soldiers' classes, registered under their names when the game has none yet; the
// swords reach a soldier's `damage` through the registry either way.
class SpawnedSoldierStandIn : public LivingEntity {
public:
    float damage = 20;
    static void reflect(hv::ClassBuilder<SpawnedSoldierStandIn>& c) {
        // The name must stay "damage": soldier() and damageOf find the field by this string, not
        // through the C++ member.
        c.field("damage", &SpawnedSoldierStandIn::damage);
    }
};
class PlacedSoldierStandIn : public LivingEntity {
public:
    float damage = 20;
    static void reflect(hv::ClassBuilder<PlacedSoldierStandIn>& c) {
        c.field("damage", &PlacedSoldierStandIn::damage);
    }
};

// Built once, on first use, and kept until the process ends, so worlds may refer to it for as long
// as they live. The game's types are registered first, because only then does find show whether a
// class of that name exists; adding comes next, and finalize closes the registry last.
const hv::Registry& soldierRegistry() {
    static const hv::Registry* registry = [] {
        auto* r = new hv::Registry();
        hv::registerPlatformTypes(*r);
        registerDataTypes(*r);
        registerGameTypes(*r);
        if (!r->find("EnemyMulti")) r->add<SpawnedSoldierStandIn, LivingEntity>("EnemyMulti");
        if (!r->find("Enemy")) r->add<PlacedSoldierStandIn, LivingEntity>("Enemy");
        r->finalize();
        return r;
    }();
    return *registry;
}

struct SoldierSwords : WeaponDevices {
    // A wielder with a soldier component of the class named `type` dealing `damage`.
    static hv::GameObject& soldier(hv::World& w, std::string_view tag, std::string_view type, float damage) {
        hv::GameObject* o = w.createObject("Soldier");
        o->setLayer(layer::Enemy);
        o->setTag(std::string(tag));
        const hv::TypeInfo* info = w.registry().find(type);
        // The component is made from its type record because the C++ class behind the name depends
        // on the registry. The name must be registered, which soldierRegistry ensures for
        // "EnemyMulti" and "Enemy"; info is used without a null check.
        hv::Component* c = o->addComponent(info->createComponent());
        info->findField("damage")->set(static_cast<hv::Object*>(c), hv::Value(damage));
        return *o;
    }
    template <class Sword>
    static Sword& swordOf(hv::World& w, hv::GameObject& wielder) {
        hv::GameObject* blade = w.createObject("Sword", &wielder);
        // Unlike the blade made by wield, this one is active from the start, so it reads its
        // damage in the first frames without a swing.
        blade->addComponent<hv::BoxCollider>()->setIsTrigger(true);
        auto* s = blade->addComponent<Sword>();
        s->wielder = &wielder;
        return *s;
    }
};

TEST_F(SoldierSwords, ASoldiersSwordDealsTheSoldiersDamage) {
    hv::World& w = addDevice(soldierRegistry(), "A", HALVICOR_SOURCE_DIR "/assets");
    pref::IsSinglePlay.write(w.prefs(), true);
    ASSERT_TRUE(w.loadSceneNow(kWeaponsField));
    // Set before the soldiers exist, since the boss's factor checked at the end applies to
    // practice battles.
    GameManager::instance(w)->isExcercisePlay = true;

    hv::GameObject& spawned = soldier(w, "Untagged", "EnemyMulti", 33);
    hv::GameObject& placed = soldier(w, "Untagged", "Enemy", 21);
    hv::GameObject& boss = soldier(w, tag::Boss, "EnemyMulti", 40);
    auto& multi = swordOf<SwordDamageMulti>(w, spawned);
    auto& single = swordOf<SwordDamage>(w, placed);
    auto& spawnedSingle = swordOf<SwordDamage>(w, spawned);
    auto& bossSword = swordOf<SwordDamageMulti>(w, boss);
    frames(2);
    // The soldiers scale their own damage when they first become active; the sword reads it after.
    const auto damageOf = [&](hv::GameObject& o, std::string_view type) {
        const hv::TypeInfo* info = w.registry().find(type);
        return info->findField("damage")->get(static_cast<hv::Object*>(o.getComponent(info))).asFloat();
    };
    // The live value is compared and not the 33 passed in, because a soldier may have scaled its
    // damage in the two frames before.
    EXPECT_FLOAT_EQ(multi.swordDamage, damageOf(spawned, "EnemyMulti"));
    EXPECT_FLOAT_EQ(single.swordDamage, damageOf(placed, "Enemy")) << "a placed soldier";
    EXPECT_FLOAT_EQ(spawnedSingle.swordDamage, damageOf(spawned, "EnemyMulti")) << "a spawned soldier";
    const float bossDamage = damageOf(boss, "EnemyMulti");
    // The factor varies, so only its range is checked: a boss damage of 40 would allow 12 to 40.
    EXPECT_GE(bossSword.swordDamage, 0.3f * bossDamage)
        << "a boss of a practice battle hits for 0.3 to 1 times";
    EXPECT_LE(bossSword.swordDamage, bossDamage);
}

}  // namespace
}  // namespace game::test
