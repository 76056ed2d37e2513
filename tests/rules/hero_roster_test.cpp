#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/GameData.h"
#include "rules/HeroRoster.h"

namespace game {
namespace {

TEST(HeroRoster, IdsInRecordOrder) {
    const char* ids[] = {"GaunYu",   "RyuBi",         "ZhangBi", "ZhoWoon",  "YuPo",     "JunWei",
                         "CaoCao",   "SuSu",          "HuJeo",   "HaHooYun", "SunYu",    "JegalRyang",
                         "HwangGae", "SonShangHyang", "JooYu",   "SonGuan",  "BangTong", "SaMaYi"};
    auto heroes = HeroRoster::all();
    ASSERT_EQ(heroes.size(), std::size(ids));
    for (size_t i = 0; i < heroes.size(); ++i) {
        EXPECT_EQ(heroes[i].id, ids[i]);
        EXPECT_EQ(HeroRoster::indexOf(ids[i]), static_cast<int32_t>(i));
    }
}

TEST(HeroRoster, StartingLevelsAreTheRecordDefaults) {
    const GameData fresh;
    for (const HeroInfo& h : HeroRoster::all())
        EXPECT_EQ(fresh.*h.level, h.startingLevel) << h.id;
}

TEST(HeroRoster, ProgressFieldsAreDistinctPerHero) {
    GameData data;
    int32_t n = 100;
    for (const HeroInfo& h : HeroRoster::all()) {
        data.*h.level = n;
        data.*h.exp = n + 1000;
        n++;
    }
    n = 100;
    for (const HeroInfo& h : HeroRoster::all()) {
        EXPECT_EQ(data.*h.level, n) << h.id;
        EXPECT_EQ(data.*h.exp, n + 1000) << h.id;
        n++;
    }
    EXPECT_EQ(data.level_count_SonShangHyang, 100 + HeroRoster::indexOf("SonShangHyang"));
    EXPECT_EQ(data.expPoint_SaMaYi, 1000 + 117);
}

TEST(HeroRoster, FreeHeroesHaveNoFlagOrRequirement) {
    std::set<std::string> free;
    for (const HeroInfo& h : HeroRoster::all()) {
        if (h.freeFromStart) {
            free.insert(std::string(h.id));
            EXPECT_EQ(h.have, nullptr) << h.id;
            EXPECT_TRUE(HeroRoster::meetsUnlock(h, 0, 0, 0)) << h.id;
        } else {
            EXPECT_NE(h.have, nullptr) << h.id;
        }
    }
    EXPECT_EQ(free, (std::set<std::string>{"GaunYu", "RyuBi", "ZhangBi"}));
}

TEST(HeroRoster, OwnershipFollowsTheFlag) {
    GameData data;
    const HeroInfo& ryuBi = *HeroRoster::find("RyuBi");
    const HeroInfo& bangTong = *HeroRoster::find("BangTong");
    EXPECT_TRUE(HeroRoster::isOwned(ryuBi, data));
    EXPECT_FALSE(HeroRoster::isOwned(bangTong, data));
    data.have_BangTong = true;
    EXPECT_TRUE(HeroRoster::isOwned(bangTong, data));
    EXPECT_FALSE(HeroRoster::isOwned(*HeroRoster::find("SaMaYi"), data));
}

TEST(HeroRoster, UnlockThresholdsAreInclusive) {
    struct Case {
        const char* id;
        int32_t kills, gems, gold;
    };
    const Case cases[] = {{"ZhoWoon", 1000, 30, 100000},     {"YuPo", 2000, 50, 200000},
                          {"JunWei", 2000, 50, 200000},      {"CaoCao", 2000, 50, 300000},
                          {"JegalRyang", 3000, 100, 500000}, {"SonGuan", 2000, 50, 500000},
                          {"BangTong", 4000, 200, 1000000},  {"SaMaYi", 3000, 100, 500000}};
    for (const auto& c : cases) {
        const HeroInfo* h = HeroRoster::find(c.id);
        ASSERT_NE(h, nullptr) << c.id;
        EXPECT_EQ(h->unlockKills, c.kills) << c.id;
        EXPECT_EQ(h->unlockGems, c.gems) << c.id;
        EXPECT_EQ(h->unlockGold, c.gold) << c.id;
        EXPECT_TRUE(HeroRoster::meetsUnlock(*h, c.kills, c.gems, c.gold)) << c.id;
        EXPECT_FALSE(HeroRoster::meetsUnlock(*h, c.kills - 1, c.gems, c.gold)) << c.id;
        EXPECT_FALSE(HeroRoster::meetsUnlock(*h, c.kills, c.gems - 1, c.gold)) << c.id;
        EXPECT_FALSE(HeroRoster::meetsUnlock(*h, c.kills, c.gems, c.gold - 1)) << c.id;
    }
}

TEST(HeroRoster, DisplayNameByLanguage) {
    struct Case {
        const char* id;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {"GaunYu", "Korean", "관우"},
        {"GaunYu", "Chinese", "關羽"},
        {"GaunYu", "Japanese", "關羽"},
        {"GaunYu", "English", "GaunYu"},
        {"SonShangHyang", "Chinese", "孫尙香"},
        {"SonShangHyang", "English", "SonShangHyang"},
        {"SaMaYi", "Korean", "사마의"},
        {"HaHooYun", "Japanese", "夏侯淵"},
        // Only the plain names select a script; variants and other languages show the id.
        {"ZhangBi", "ChineseSimplified", "ZhangBi"},
        {"ZhangBi", "French", "ZhangBi"},
        {"ZhangBi", "", "ZhangBi"},
        {"NotAHero", "Korean", "NotAHero"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeroRoster::displayName(std::string_view(c.id), c.language), c.expected)
            << c.id << " in " << c.language;
}

TEST(HeroRoster, UnknownIdsMatchNoRow) {
    EXPECT_EQ(HeroRoster::find("gaunyu"), nullptr);
    EXPECT_EQ(HeroRoster::find(""), nullptr);
    EXPECT_EQ(HeroRoster::find("GaunYu(Clone)"), nullptr);
    EXPECT_EQ(HeroRoster::indexOf("Nobody"), -1);
}

}  // namespace
}  // namespace game
