// Arrows: the launcher's shots, what an arrow hurts and when it goes, the falling arrow, and the
// stage archer.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/Animator.h"
#include "rules/GameNames.h"
#include "units/ArrowAttack.h"
#include "units/ArrowCtrl.h"
#include "units/ArrowShootMulti.h"
#include "weapons_test_support.h"

namespace game::test {
namespace {

// The tests place units and shooters in one world, let a set time pass and then compare health,
// targets and whether an object still exists. Many check just before and just after a limit, so
// the sums of the waits matter: 0.25 s and 0.07 s lie either side of a shot due at 0.3 s. An arrow
// flies 20 units a second and takes 20 of a unit's 100 health, which is where the distances and
// expected losses come from. Arrows come from shoot, or from a launcher or archer under test.
constexpr const char* kArrow = "CrossBow_Arrow_Enemy(Clone)";

struct Arrows : WeaponDevices {
    hv::World* w = nullptr;
    void SetUp() override { w = &device("A", true); }

    // An arrow of the template on `layer`, at `at`, flying along +z.
    ArrowCtrl& shoot(int32_t layer, hv::Vec3 at = {0, 1, 0},
                     std::string_view templ = templates::CrossBowArrow) {
        // The template must exist, as the result is used unchecked. The unturned rotation is what
        // sends the arrow along +z, where the tests line up their units.
        hv::GameObject* a = w->instantiate(*w->findTemplate(templ), at, hv::Quat());
        // Set before time passes, because the arrow's targets follow from its layer: one on Enemy
        // goes for PlayerMask.
        a->setLayer(layer);
        return *a->getComponent<ArrowCtrl>();
    }
};

TEST_F(Arrows, ALauncherShootsOneArrowForANormalShotAndThreeOfDamage25ForASpecialOne) {
    struct Case {
        bool special;
        int arrows;
    };
    for (const Case c : {Case{false, 1}, Case{true, 3}}) {
        SCOPED_TRACE(c.special ? "special" : "normal");
        hv::GameObject* archer = w->createObject("Archer");
        archer->setLayer(layer::Player);
        hv::GameObject* weapon = w->createObject("Weapon", archer);
        // Kept off while its fields are filled in, so that switching it on starts the wait with
        // the archer and isSpecial already in place.
        weapon->setActive(false);
        weapon->setTag(std::string(tag::ArrowMan));
        // Away from zero, since an offset in proportion to the coordinate would vanish there: 2 %
        // of 20 is 0.4, 2 % of 1 only 0.02.
        weapon->setPosition({20, 1, 30});
        auto* launcher = weapon->addComponent<ArrowShootMulti>();
        launcher->archerObj = archer;
        launcher->isSpecial = c.special;
        weapon->setActive(true);
        seconds(0.25f);
        EXPECT_EQ(count(*w, kArrow), 0) << "the shot leaves 0.3 s after the weapon is switched on";
        seconds(0.07f);
        std::vector<ArrowCtrl*> arrows = all<ArrowCtrl>(*w);
        // An assertion that stops the test, as the loop below would pass unnoticed on an empty
        // list.
        ASSERT_EQ(static_cast<int>(arrows.size()), c.arrows);
        for (size_t i = 0; i < arrows.size(); ++i) {
            hv::GameObject& a = arrows[i]->gameObject();
            EXPECT_FLOAT_EQ(arrows[i]->damage, 25);
            EXPECT_EQ(a.layer(), layer::Player);
            // The test gave a layer to the archer alone, so this value can only have come from the
            // launcher.
            EXPECT_EQ(weapon->layer(), layer::Player) << "the launcher takes its archer's layer";
            // Each coordinate of the launcher's place moved by its own factor within 2 %.
            const hv::Vec3 p = a.position();
            EXPECT_NEAR(p.y, 1, 0.02f + 0.2f);
            EXPECT_NEAR(p.x, 20, 20 * 0.02f + 0.2f);
            // Compares each pair once: for three arrows 1 with 0, then 2 with 0 and 1.
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(p == arrows[j]->gameObject().position()) << "every arrow has its own offset";
        }
        w->destroy(archer);
        // Arrows of this case would otherwise be counted in the next, which expects none before
        // its shot.
        for (ArrowCtrl* a : arrows)
            w->destroy(&a->gameObject());
        frames();
    }
}

TEST_F(Arrows, AnArrowVanishesOnItsFirstHitButFliesOnThroughAnArcher) {
    struct Case {
        const char* name;
        std::string_view firstTag;
        bool firstHasTwoVolumes;
        float firstLoss;
        float secondLoss;
    };
    const std::vector<Case> cases = {
        {"soldier", "Untagged", false, 20, 0},
        {"soldier with a second volume, hurt once", "Untagged", true, 20, 0},
        {"archer", tag::ArrowMan, false, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 20 units a second the arrow is at z 4 after about 0.2 s and at z 7 after 0.35 s, so
        // the 0.5 s below cover both.
        LivingEntity& first =
            unit(*w, "First", layer::Enemy, {0, 0, 4}, c.firstTag, 100, c.firstHasTwoVolumes);
        LivingEntity& second = unit(*w, "Second", layer::Enemy, {0, 0, 7});
        ArrowCtrl& arrow = shoot(layer::Player);
        // The handle turns false once the object is destroyed; the plain reference could not be
        // asked after that.
        hv::Ref<hv::GameObject> a(&arrow.gameObject());
        seconds(0.5f);
        EXPECT_FLOAT_EQ(first.health(), 100 - c.firstLoss);
        EXPECT_FLOAT_EQ(second.health(), 100 - c.secondLoss);
        // 1.7 s in all, past the arrow's own 1.5 s, so it is gone in the archer case too.
        seconds(1.2f);
        EXPECT_FALSE(a) << "gone";
        w->destroy(&first.gameObject());
        w->destroy(&second.gameObject());
        frames();
    }
}

TEST_F(Arrows, AnArrowThroughARankOfArchersHurtsEachOfThemOnce) {
    // Six archers with two volumes each, one behind the other, close enough that the arrow flies
    // through them all before it goes.
    std::vector<LivingEntity*> archers;
    // They stand from z 2 to z 4.5. The last is reached after some 0.23 s, well within the half
    // second the arrow has left after its first archer.
    for (int i = 0; i < 6; ++i)
        archers.push_back(&unit(*w, "Archer" + std::to_string(i), layer::Enemy,
                                {0, 0, 2 + 0.5f * static_cast<float>(i)}, tag::ArrowMan, 100, true));
    hv::Ref<hv::GameObject> a(&shoot(layer::Player).gameObject());
    seconds(1.7f);
    EXPECT_FALSE(a) << "gone";
    // 100 less one hit of 20; a hit for each volume would leave 60.
    for (size_t i = 0; i < archers.size(); ++i)
        EXPECT_FLOAT_EQ(archers[i]->health(), 80) << "archer " << i;
}

TEST_F(Arrows, AnArcherHitRemovesTheArrowHalfASecondLater) {
    unit(*w, "Archer", layer::Enemy, {0, 0, 2}, tag::ArrowMan);
    hv::Ref<hv::GameObject> a(&shoot(layer::Player).gameObject());
    // 20 units a second: it reaches the archer's volume within the first 0.1 s.
    seconds(0.1f);
    ASSERT_TRUE(a);
    // 0.55 s after the shot, and 0.65 s at the next check: a hit just before 0.1 s plus the half
    // second falls between them. The arrow's own 1.5 s is far off, so the hit is what removes it.
    seconds(0.45f);
    EXPECT_TRUE(a);
    seconds(0.1f);
    EXPECT_FALSE(a);
}

TEST_F(Arrows, AnArrowPassesThroughItsOwnSideAndTheNeutralsAndGoesAfterItsTime) {
    LivingEntity& sameSide = unit(*w, "Same", layer::Enemy, {0, 0, 3});
    LivingEntity& neutral = unit(*w, "Neutral", layer::Default, {0, 0, 6});
    hv::Ref<hv::GameObject> a(&shoot(layer::Enemy).gameObject());
    // Enough for 28 units, far past both units at z 3 and z 6.
    seconds(1.4f);
    EXPECT_TRUE(a);
    EXPECT_FLOAT_EQ(sameSide.health(), 100);
    EXPECT_FLOAT_EQ(neutral.health(), 100);
    EXPECT_EQ(a->getComponent<ArrowCtrl>()->whatIsTraget, static_cast<int32_t>(layer::PlayerMask));
    // 1.55 s in all, just past the limit.
    seconds(0.15f);
    EXPECT_FALSE(a) << "it removes itself after 1.5 s";
}

TEST_F(Arrows, TheGravityArrowFallsAndTheStraightOneKeepsItsHeight) {
    // The two fly 10 units apart in x, clear of each other, and start high enough for a fall to
    // show.
    ArrowCtrl& straight = shoot(layer::Player, {0, 5, 0});
    ArrowCtrl& falling = shoot(layer::Player, {10, 5, 0}, templates::CrossBowArrowGravity);
    seconds(0.5f);
    EXPECT_NEAR(straight.gameObject().position().y, 5, 1e-3f);
    // Half a second at full speed makes 10 units; 8 leaves room for the start.
    EXPECT_GT(straight.gameObject().position().z, 8);
    EXPECT_LT(falling.gameObject().position().y, 4);
}

TEST_F(Arrows, TheStageArcherShootsItsTargetInItsVolumeOnItsOwnSideAndIsRemovedAfterDeath) {
    hv::GameObject* root = w->createObject("ArcherRoot");
    hv::GameObject* body = w->createObject("Archer", root);
    body->setLayer(layer::Player);
    body->setTag(std::string(tag::ArrowMan));
    auto* reach = body->addComponent<hv::SphereCollider>();
    reach->setIsTrigger(true);
    reach->setRadius(8);
    auto* anim = body->addComponent<hv::Animator>();
    auto* archer = body->addComponent<ArrowAttack>();
    // The archer sits on a child, and its death is expected to take away this root, not just the
    // body.
    archer->parentObj = root;
    archer->whatIsTarget = static_cast<int32_t>(layer::EnemyMask);
    archer->targetTrackingDistance = 10;
    archer->arrow = w->findTemplate(templates::CrossBowArrow);
    archer->arrowMulti = w->findTemplate(templates::CrossBowArrow);
    archer->delayedTimedDtAnimationAttack = 0.2f;
    archer->delayedTimedDtAnimationSkill = 0.2f;
    archer->Setup(60, 12, 3);
    EXPECT_FLOAT_EQ(archer->health(), 60);
    EXPECT_FLOAT_EQ(archer->damage, 12);

    // Within both the volume of radius 8 and the tracking distance of 10, with health enough to
    // outlast several arrows.
    LivingEntity& enemy = unit(*w, "Enemy", layer::Enemy, {0, 0, 5}, "Untagged", 1000);
    seconds(0.3f);
    EXPECT_EQ(archer->targetEntity.get(), &enemy);
    EXPECT_TRUE(anim->getBool("HasTarget"));
    seconds(2.0f);
    EXPECT_LT(enemy.health(), 1000) << "its arrows fly for its side and hurt the enemy";
    // The two triggers are added up because either kind of attack will do.
    EXPECT_GE(anim->triggerCount("Attack") + anim->triggerCount("Skill"), 1);

    // More than the 60 health given by Setup, so one blow kills.
    archer->OnDamage(100, {}, {0, 0, 1});
    EXPECT_TRUE(archer->dead());
    // The volume goes at once, while the objects stay for about a second: still there after 0.9 s,
    // gone after 1.1 s.
    EXPECT_FALSE(reach->enabled());
    seconds(0.9f);
    EXPECT_NE(w->find("ArcherRoot"), nullptr);
    seconds(0.2f);
    EXPECT_EQ(w->find("ArcherRoot"), nullptr);
}

TEST_F(Arrows, AnEnemyArcherChasingTheCommanderTurnsOnTheNearestAttackerWhenHit) {
    // At distance 8 the commander is inside the radius of 10 but outside its half, 5; the soldier
    // at 3 is inside both. This is what lets the two searches give different answers.
    LivingEntity& commander = unit(*w, "Commander", layer::Player, {0, 0, 8}, tag::Player);
    LivingEntity& soldier = unit(*w, "Soldier", layer::Player, {0, 0, 3});
    hv::GameObject* body = w->createObject("EnemyArcher");
    body->setLayer(layer::Enemy);
    body->setTag(std::string(tag::ArrowMan));
    auto* archer = body->addComponent<ArrowAttack>();
    archer->whatIsTarget = static_cast<int32_t>(layer::PlayerMask);
    archer->targetTrackingDistance = 10;
    seconds(0.1f);
    ASSERT_EQ(archer->targetEntity.get(), &commander) << "the first found within its search radius";
    // No time passes before the next check, so the change of target happens within the call
    // itself.
    archer->OnDamage(5, {}, {0, 0, 1});
    EXPECT_EQ(archer->targetEntity.get(), &soldier) << "the first within half the radius";

    // An ally archer under the retreat order falls back on the commander before it looks for the
    // enemy beside it.
    unit(*w, "Foe", layer::Enemy, {1, 0, 0});
    hv::GameObject* allyBody = w->createObject("AllyArcher");
    allyBody->setLayer(layer::Player);
    auto* ally = allyBody->addComponent<ArrowAttack>();
    ally->whatIsTarget = static_cast<int32_t>(layer::EnemyMask);
    // Given before the ally's first frame, so that it has not already picked the foe one unit
    // away; the commander is eight away.
    GameManager::instance(*w)->isOrderToBack_from_Master = true;
    seconds(0.1f);
    EXPECT_EQ(ally->targetEntity.get(), &commander);
}

}  // namespace
}  // namespace game::test
