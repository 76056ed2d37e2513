// Every hero's three attacks, as the buttons fire them: each hurts an enemy standing in front of the
// hero and never an ally standing beside it; the power and special attacks hurt more than the
// weapon's own hit. Also the lobby items that put other effects in their place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/Attack.h"
#include "rules/GameNames.h"
#include "rules/HeroRoster.h"
#include "units/weapons_test_support.h"

namespace game::test {
namespace {

struct HeroAttacks : WeaponDevices {
    // Steps until `s` seconds of game time have passed (hits slow the game down for a moment).
    void gameSeconds(hv::World& w, double s) {
        const double until = w.time().time + s;
        for (int i = 0; i < 2000 && w.time().time < until; ++i)
            frames();
    }
    struct Result {
        float enemyLoss = 0;
        float allyLoss = 0;
        float heroDamage = 0;
    };
    // One press of `fireType` by `hero` with an enemy in front of it and an ally beside the enemy.
    Result attack(hv::World& w, hv::GameObject& hero, const std::string& fireType) {
        LivingEntity& enemy = unit(w, "Enemy", layer::Enemy, {0, 0, 2.2f}, "Untagged", 1000);
        LivingEntity& ally = unit(w, "Ally", layer::Player, {0.7f, 0, 2.2f}, "Untagged", 1000);
        Attack& a = *hero.getComponent<Attack>();
        a.Fire(fireType);
        gameSeconds(w, 3.5);
        Result r{1000 - enemy.health(), 1000 - ally.health(), a.damage};
        w.destroy(&enemy.gameObject());
        w.destroy(&ally.gameObject());
        frames();
        return r;
    }
};

TEST_F(HeroAttacks, EveryAttackOfEveryHeroHurtsTheEnemyInFrontAndNeverAnAlly) {
    for (const HeroInfo& info : HeroRoster::all()) {
        const std::string id(info.id);
        SCOPED_TRACE(id);
        hv::World& w = device(id, true);
        hv::GameObject* hero = w.instantiate(*w.findTemplate(id), {}, hv::Quat());
        ASSERT_NE(hero, nullptr);
        gameSeconds(w, 0.5);
        for (const char* fireType : {"Normal", "Power", "PilSal"}) {
            SCOPED_TRACE(fireType);
            const Result r = attack(w, *hero, fireType);
            EXPECT_GT(r.enemyLoss, 0);
            EXPECT_FLOAT_EQ(r.allyLoss, 0);
            if (std::string_view(fireType) != "Normal") {
                EXPECT_GT(r.enemyLoss, r.heroDamage) << "the effect hurts beyond the weapon's hit";
            }
        }
        worlds.clear();
    }
}

TEST_F(HeroAttacks, TheArchersNormalPressShootsOneArrowAndItsPowerPressThree) {
    hv::World& w = device("A", true);
    hv::GameObject* hero = w.instantiate(*w.findTemplate("HaHooYun"), {}, hv::Quat());
    gameSeconds(w, 0.5);
    struct Case {
        const char* fireType;
        int arrows;
    };
    for (const Case c : {Case{"Power", 3}, Case{"Normal", 1}}) {
        SCOPED_TRACE(c.fireType);
        hero->getComponent<Attack>()->Fire(c.fireType);
        gameSeconds(w, 0.35);
        EXPECT_EQ(count(w, "CrossBow_Arrow_Enemy(Clone)"), c.arrows);
        gameSeconds(w, 2.5);
    }
}

TEST_F(HeroAttacks, TheLobbyItemsEffectsTakeThePlaceOfThePowerAndSpecialAndHurtTheEnemyOnly) {
    struct Case {
        const char* fireType;
        const char* effect;
    };
    for (const Case c : {Case{"Power", "Power Attack BangTong Multi(Clone)"},
                         Case{"PilSal", "PilSal Attack JegalRyang Multi(Clone)"}}) {
        SCOPED_TRACE(c.effect);
        hv::World& w = device("A", true);
        GameData& data = GameManager::instance(w)->gameData;
        data.ishavingWizardBangTong = true;
        data.ishavingWizardJegal = true;
        hv::GameObject* hero = w.instantiate(*w.findTemplate("ZhangBi"), {}, hv::Quat());
        gameSeconds(w, 0.5);
        LivingEntity& enemy = unit(w, "Enemy", layer::Enemy, {0, 0, 2.2f}, "Untagged", 1000);
        LivingEntity& ally = unit(w, "Ally", layer::Player, {0.7f, 0, 2.2f}, "Untagged", 1000);
        hero->getComponent<Attack>()->Fire(c.fireType);
        gameSeconds(w, 1.0);
        EXPECT_EQ(count(w, c.effect), 1);
        EXPECT_EQ(count(w, std::string("ZhangBi_Effect_") + c.fireType + "(Clone)"), 0);
        gameSeconds(w, 1.5);
        EXPECT_GT(1000 - enemy.health(), hero->getComponent<Attack>()->damage);
        EXPECT_FLOAT_EQ(ally.health(), 1000);
        worlds.clear();
    }
}

TEST_F(HeroAttacks, TheExplosionsOfTheAttacksGrowWithTheHerosLevelAsItsDamageDoes) {
    // What a press hurts, in units of the hero's damage, is the same at every level: the weapon's
    // hit follows the level set-up, and so does the explosion written for the template's damage.
    struct Case {
        const char* hero;
        const char* fireType;
    };
    for (const Case c : {Case{"GaunYu", "Power"}, Case{"SuSu", "PilSal"}}) {
        SCOPED_TRACE(std::string(c.hero) + " " + c.fireType);
        std::vector<Result> results;
        for (int32_t level : {1, 6}) {
            hv::World& w = device("A", true);
            GameManager::instance(w)->level_Count = level;
            hv::GameObject* hero = w.instantiate(*w.findTemplate(c.hero), {}, hv::Quat());
            gameSeconds(w, 0.5);
            results.push_back(attack(w, *hero, c.fireType));
            worlds.clear();
        }
        ASSERT_EQ(results.size(), 2u);
        EXPECT_GT(results[1].heroDamage, 1.4f * results[0].heroDamage) << "level 6 hits harder";
        EXPECT_NEAR(results[1].enemyLoss / results[1].heroDamage,
                    results[0].enemyLoss / results[0].heroDamage, 1e-3);
    }
}

}  // namespace
}  // namespace game::test
