/*
 * Keeps the heroes in one constant table and answers lookups, display names, unlock checks and
 * ownership from it. Each row holds pointers to members of GameData, so the table stores no
 * progress itself; a caller combines a row with a record to reach that hero's level, experience or
 * flag. Lookups by id all go through indexOf.
 */
#include "rules/HeroRoster.h"

namespace game {

namespace {

// Free heroes: no requirement and no ownership flag.
constexpr HeroInfo freeHero(std::string_view id, std::string_view ko, std::string_view zh,
                            int32_t GameData::*level, int32_t GameData::*exp) {
    // The values are matched to the fields of HeroInfo by position, so reordering that struct
    // means changing both builders. The null last value is what isOwned reads as always owned.
    return HeroInfo{id, ko, zh, true, 1, 0, 0, 0, level, exp, nullptr};
}

constexpr HeroInfo lockedHero(std::string_view id, std::string_view ko, std::string_view zh,
                              int32_t startLevel, int32_t kills, int32_t gems, int32_t gold,
                              int32_t GameData::*level, int32_t GameData::*exp, bool GameData::*have) {
    return HeroInfo{id, ko, zh, false, startLevel, kills, gems, gold, level, exp, have};
}

// The id is both turned into text and pasted into the field names, so an id without matching
// GameData fields fails to compile.
#define HV_FREE(ID, KO, ZH) freeHero(#ID, KO, ZH, &GameData::level_count_##ID, &GameData::expPoint_##ID)
#define HV_LOCKED(ID, KO, ZH, LV, KILLS, GEMS, GOLD)                                                      \
    lockedHero(#ID, KO, ZH, LV, KILLS, GEMS, GOLD, &GameData::level_count_##ID, &GameData::expPoint_##ID, \
               &GameData::have_##ID)

// Too many rows for kCount fail to compile, but too few leave blank rows at the end with an empty
// id and null member pointers. Change kCount together with the rows.
constexpr std::array<HeroInfo, HeroRoster::kCount> kHeroes = {
    HV_FREE(GaunYu, "관우", "關羽"),
    HV_FREE(RyuBi, "유비", "劉備"),
    HV_FREE(ZhangBi, "장비", "張飛"),
    HV_LOCKED(ZhoWoon, "조운", "趙雲", 5, 1000, 30, 100000),
    HV_LOCKED(YuPo, "여포", "呂布", 5, 2000, 50, 200000),
    HV_LOCKED(JunWei, "전위", "典韋", 9, 2000, 50, 200000),
    HV_LOCKED(CaoCao, "조조", "曹操", 12, 2000, 50, 300000),
    HV_LOCKED(SuSu, "서서", "徐庶", 9, 2000, 50, 300000),
    HV_LOCKED(HuJeo, "허저", "許褚", 9, 2000, 50, 300000),
    HV_LOCKED(HaHooYun, "하후연", "夏侯淵", 12, 2000, 50, 300000),
    HV_LOCKED(SunYu, "순유", "荀攸", 12, 2000, 50, 300000),
    HV_LOCKED(JegalRyang, "제갈량", "諸葛亮", 12, 3000, 100, 500000),
    HV_LOCKED(HwangGae, "황개", "黃蓋", 15, 2000, 50, 300000),
    HV_LOCKED(SonShangHyang, "손상향", "孫尙香", 15, 2000, 50, 300000),
    HV_LOCKED(JooYu, "주유", "周瑜", 15, 2000, 50, 300000),
    HV_LOCKED(SonGuan, "손권", "孫權", 15, 2000, 50, 500000),
    HV_LOCKED(BangTong, "방통", "龐統", 18, 4000, 200, 1000000),
    HV_LOCKED(SaMaYi, "사마의", "司馬懿", 18, 3000, 100, 500000),
};

#undef HV_FREE
#undef HV_LOCKED

}  // namespace

std::span<const HeroInfo, HeroRoster::kCount> HeroRoster::all() {
    return kHeroes;
}

int32_t HeroRoster::indexOf(std::string_view id) {
    for (size_t i = 0; i < kHeroes.size(); ++i)
        if (kHeroes[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

const HeroInfo* HeroRoster::find(std::string_view id) {
    int32_t i = indexOf(id);
    // Points into the constant table, so it stays valid for the whole run and must not be freed.
    return i < 0 ? nullptr : &kHeroes[static_cast<size_t>(i)];
}

std::string_view HeroRoster::displayName(const HeroInfo& hero, std::string_view lang) {
    if (lang == language::Korean) return hero.koreanName;
    if (lang == language::Chinese || lang == language::Japanese) return hero.chineseName;
    return hero.id;
}

std::string_view HeroRoster::displayName(std::string_view id, std::string_view lang) {
    const HeroInfo* hero = find(id);
    // For an unknown id the result views the caller's own characters and lives only as long as
    // they do.
    return hero ? displayName(*hero, lang) : id;
}

bool HeroRoster::meetsUnlock(const HeroInfo& hero, int32_t kills, int32_t gems, int32_t gold) {
    // Meeting a threshold exactly is enough: ZhoWoon passes with 1000 kills, 30 gems and 100000
    // gold, and fails with 999 kills. Nothing is deducted here.
    return kills >= hero.unlockKills && gems >= hero.unlockGems && gold >= hero.unlockGold;
}

bool HeroRoster::isOwned(const HeroInfo& hero, const GameData& data) {
    // The null test must come first, because applying a null member pointer is undefined.
    return hero.have == nullptr || data.*hero.have;
}

}  // namespace game
