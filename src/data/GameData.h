// The progress record: heroes unlocked, each hero's level and experience, gold, gems, kills, the
// online win streak, cleared stages and the lobby items owned. Its 70 fields, in this order, are
// the members of the save file's root record.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Item.h"

namespace hv {
class TypeInfo;
}

namespace game {

// The ranges the record's numbers are held to where they come in from outside (the save file, the
// stored preferences). A level of 999 is far beyond any reachable one and keeps everything computed
// from a level inside int32: its experience threshold (999 x 999 x 200) and the leaderboard score
// (level x 1,000,000 + experience).
namespace bounds {
inline constexpr int32_t kMinLevel = 1;
inline constexpr int32_t kMaxLevel = 999;
// The experience needed to leave the highest level; experience inside a level never reaches it.
inline constexpr int32_t kMaxExperience = kMaxLevel * kMaxLevel * 200;
inline constexpr int32_t kScenarioStages = 10;
inline constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();
}  // namespace bounds

struct IntRange {
    int32_t lo;
    int32_t hi;
};

struct GameData {
    // Heroes unlocked; GaunYu, RyuBi and ZhangBi are always available and have no flag.
    bool have_ZhoWoon = false;
    bool have_YuPo = false;
    bool have_JunWei = false;
    bool have_CaoCao = false;
    bool have_SuSu = false;
    bool have_HuJeo = false;
    bool have_HaHooYun = false;
    bool have_SunYu = false;
    bool have_JegalRyang = false;
    bool have_HwangGae = false;
    bool have_SonShangHyang = false;
    bool have_JooYu = false;
    bool have_SonGuan = false;
    bool have_BangTong = false;
    bool have_SaMaYi = false;
    // Experience inside the current level: 0 to bounds::kMaxExperience.
    int32_t expPoint_GaunYu = 0;
    int32_t expPoint_RyuBi = 0;
    int32_t expPoint_ZhangBi = 0;
    int32_t expPoint_ZhoWoon = 0;
    int32_t expPoint_YuPo = 0;
    int32_t expPoint_JunWei = 0;
    int32_t expPoint_CaoCao = 0;
    int32_t expPoint_SuSu = 0;
    int32_t expPoint_HuJeo = 0;
    int32_t expPoint_HaHooYun = 0;
    int32_t expPoint_SunYu = 0;
    int32_t expPoint_JegalRyang = 0;
    int32_t expPoint_HwangGae = 0;
    int32_t expPoint_SonShangHyang = 0;
    int32_t expPoint_JooYu = 0;
    int32_t expPoint_SonGuan = 0;
    int32_t expPoint_BangTong = 0;
    int32_t expPoint_SaMaYi = 0;
    // Levels, 1 to bounds::kMaxLevel; the defaults are the levels heroes have when first played.
    int32_t level_count_GaunYu = 1;
    int32_t level_count_RyuBi = 1;
    int32_t level_count_ZhangBi = 1;
    int32_t level_count_ZhoWoon = 5;
    int32_t level_count_YuPo = 5;
    int32_t level_count_JunWei = 9;
    int32_t level_count_CaoCao = 12;
    int32_t level_count_SuSu = 9;
    int32_t level_count_HuJeo = 9;
    int32_t level_count_HaHooYun = 12;
    int32_t level_count_SunYu = 12;
    int32_t level_count_JegalRyang = 12;
    int32_t level_count_HwangGae = 15;
    int32_t level_count_SonShangHyang = 15;
    int32_t level_count_JooYu = 15;
    int32_t level_count_SonGuan = 15;
    int32_t level_count_BangTong = 18;
    int32_t level_count_SaMaYi = 18;
    // Gold, gems, kills and the streak of online wins: 0 to the int32 maximum.
    int32_t gold = 2000;
    int32_t myoung_sung = 0;  // gems
    int32_t kill_Count = 0;
    int32_t win_Count_Start = 0;  // current streak of online wins
    // Scenario stages cleared in order: 0 to bounds::kScenarioStages.
    int32_t clearedStageCount = 0;
    // Reserved: nothing adds to it, so it is always saved empty.
    std::vector<Item> equipItem;
    // Lobby items owned.
    bool ishavingChungGang = false;
    bool ishavingYoungGul = false;
    bool ishavingSheildOne = false;
    bool ishavingSheildTwo = false;
    bool ishavingTimer = false;
    bool ishavingClover = false;
    bool ishavingGiftBox = false;
    bool ishavingPowerUp = false;
    bool ishavingShieldUp = false;
    bool ishavingSpeedUp = false;
    bool ishavingWizardJegal = false;
    bool ishavingWizardBangTong = false;
    bool ishavingAllPlayer = false;

    static constexpr int kFieldCount = 70;

    bool operator==(const GameData&) const = default;

    // The range of an int32 field, by its name; nullopt for any other name.
    static std::optional<IntRange> rangeOf(std::string_view field);
    // Clamps every int32 field (walked through `type`, the record's reflected description) into its
    // range, with one note per field changed naming the value found and the value kept.
    void keepInRange(const hv::TypeInfo& type, std::vector<std::string>& notes);

    static void reflect(hv::ClassBuilder<GameData>& c);
};

}  // namespace game
