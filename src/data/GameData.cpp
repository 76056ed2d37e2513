/*
 * Describes the progress record to the reflection system and holds its numbers to their allowed
 * ranges. The names given in reflect tie the two together: keepInRange walks the registered fields
 * and hands each integer's name to rangeOf, which picks the limits by that name. A value outside
 * its limits is replaced by the nearest one and reported in a note, so one bad number costs a
 * single field and not the whole record.
 */
#include "data/GameData.h"

#include <algorithm>

#include "platform/reflect/Registry.h"

namespace game {

// Matches by prefix for the per-hero fields, so a new hero's expPoint_ and level_count_ fields get
// their limits without a change here. A new integer field outside those prefixes has to be added
// by name, or it yields nullopt and goes unchecked.
std::optional<IntRange> GameData::rangeOf(std::string_view field) {
    // The upper limit works out at 999 x 999 x 200 = 199,600,200, well inside int32.
    if (field.starts_with("expPoint_")) return IntRange{0, bounds::kMaxExperience};
    // The lower limit is 1, so a level of 0 is raised and not accepted.
    if (field.starts_with("level_count_")) return IntRange{bounds::kMinLevel, bounds::kMaxLevel};
    if (field == "clearedStageCount") return IntRange{0, bounds::kScenarioStages};
    // The upper limit is the int32 maximum, so only negative values can change here: -5 becomes 0.
    if (field == "gold" || field == "myoung_sung" || field == "kill_Count" || field == "win_Count_Start")
        return IntRange{0, bounds::kMaxCount};
    return std::nullopt;
}

// `type` must be the description of GameData itself, because its field accessors are applied to
// `this`. Notes are appended, so whatever the caller already collected stays in the list.
void GameData::keepInRange(const hv::TypeInfo& type, std::vector<std::string>& notes) {
    std::vector<const hv::FieldInfo*> fields;
    type.allFields(fields);
    for (const hv::FieldInfo* f : fields) {
        // Lets through plain integers only, since the value is read with asInt below. Flags and
        // the item list have no range, and an enum's number is a choice, not a quantity to clamp.
        if (f->kind != hv::FieldKind::Value || f->valueType != hv::ValueType::Int || f->isEnum) continue;
        const std::optional<IntRange> range = rangeOf(f->name);
        // An integer without a known range keeps whatever value it has.
        if (!range) continue;
        const int32_t found = f->get(this).asInt();
        // With a level of 1500 found, the range 1 to 999 gives 999; a clearedStageCount of 12
        // becomes 10. std::clamp needs lo to be no greater than hi, which holds for every range
        // rangeOf returns.
        const int32_t kept = std::clamp(found, range->lo, range->hi);
        // A value already in range is neither written back nor noted, so a record with no bad
        // numbers adds no notes.
        if (kept == found) continue;
        f->set(this, hv::Value(kept));
        // For a stored level of 0 the note reads "level_count_RyuBi is 0, outside 1 to 999; 1 is
        // used".
        notes.push_back(f->name + " is " + std::to_string(found) + ", outside " + std::to_string(range->lo) +
                        " to " + std::to_string(range->hi) + "; " + std::to_string(kept) + " is used");
    }
}

// A member added to the struct needs an entry here too: without one it would still count in
// operator== but be missing from the reflected description that keepInRange and the save codec
// work from. kFieldCount has to follow as well.
void GameData::reflect(hv::ClassBuilder<GameData>& c) {
    // The strings are more than labels, as rangeOf matches them letter by letter; a changed prefix
    // would silently drop that field's range.
    c.field("have_ZhoWoon", &GameData::have_ZhoWoon)
        .field("have_YuPo", &GameData::have_YuPo)
        .field("have_JunWei", &GameData::have_JunWei)
        .field("have_CaoCao", &GameData::have_CaoCao)
        .field("have_SuSu", &GameData::have_SuSu)
        .field("have_HuJeo", &GameData::have_HuJeo)
        .field("have_HaHooYun", &GameData::have_HaHooYun)
        .field("have_SunYu", &GameData::have_SunYu)
        .field("have_JegalRyang", &GameData::have_JegalRyang)
        .field("have_HwangGae", &GameData::have_HwangGae)
        .field("have_SonShangHyang", &GameData::have_SonShangHyang)
        .field("have_JooYu", &GameData::have_JooYu)
        .field("have_SonGuan", &GameData::have_SonGuan)
        .field("have_BangTong", &GameData::have_BangTong)
        .field("have_SaMaYi", &GameData::have_SaMaYi)
        .field("expPoint_GaunYu", &GameData::expPoint_GaunYu)
        .field("expPoint_RyuBi", &GameData::expPoint_RyuBi)
        .field("expPoint_ZhangBi", &GameData::expPoint_ZhangBi)
        .field("expPoint_ZhoWoon", &GameData::expPoint_ZhoWoon)
        .field("expPoint_YuPo", &GameData::expPoint_YuPo)
        .field("expPoint_JunWei", &GameData::expPoint_JunWei)
        .field("expPoint_CaoCao", &GameData::expPoint_CaoCao)
        .field("expPoint_SuSu", &GameData::expPoint_SuSu)
        .field("expPoint_HuJeo", &GameData::expPoint_HuJeo)
        .field("expPoint_HaHooYun", &GameData::expPoint_HaHooYun)
        .field("expPoint_SunYu", &GameData::expPoint_SunYu)
        .field("expPoint_JegalRyang", &GameData::expPoint_JegalRyang)
        .field("expPoint_HwangGae", &GameData::expPoint_HwangGae)
        .field("expPoint_SonShangHyang", &GameData::expPoint_SonShangHyang)
        .field("expPoint_JooYu", &GameData::expPoint_JooYu)
        .field("expPoint_SonGuan", &GameData::expPoint_SonGuan)
        .field("expPoint_BangTong", &GameData::expPoint_BangTong)
        .field("expPoint_SaMaYi", &GameData::expPoint_SaMaYi)
        .field("level_count_GaunYu", &GameData::level_count_GaunYu)
        .field("level_count_RyuBi", &GameData::level_count_RyuBi)
        .field("level_count_ZhangBi", &GameData::level_count_ZhangBi)
        .field("level_count_ZhoWoon", &GameData::level_count_ZhoWoon)
        .field("level_count_YuPo", &GameData::level_count_YuPo)
        .field("level_count_JunWei", &GameData::level_count_JunWei)
        .field("level_count_CaoCao", &GameData::level_count_CaoCao)
        .field("level_count_SuSu", &GameData::level_count_SuSu)
        .field("level_count_HuJeo", &GameData::level_count_HuJeo)
        .field("level_count_HaHooYun", &GameData::level_count_HaHooYun)
        .field("level_count_SunYu", &GameData::level_count_SunYu)
        .field("level_count_JegalRyang", &GameData::level_count_JegalRyang)
        .field("level_count_HwangGae", &GameData::level_count_HwangGae)
        .field("level_count_SonShangHyang", &GameData::level_count_SonShangHyang)
        .field("level_count_JooYu", &GameData::level_count_JooYu)
        .field("level_count_SonGuan", &GameData::level_count_SonGuan)
        .field("level_count_BangTong", &GameData::level_count_BangTong)
        .field("level_count_SaMaYi", &GameData::level_count_SaMaYi)
        .field("gold", &GameData::gold)
        .field("myoung_sung", &GameData::myoung_sung)
        .field("kill_Count", &GameData::kill_Count)
        .field("win_Count_Start", &GameData::win_Count_Start)
        .field("clearedStageCount", &GameData::clearedStageCount)
        .field("equipItem", &GameData::equipItem)
        .field("ishavingChungGang", &GameData::ishavingChungGang)
        .field("ishavingYoungGul", &GameData::ishavingYoungGul)
        .field("ishavingSheildOne", &GameData::ishavingSheildOne)
        .field("ishavingSheildTwo", &GameData::ishavingSheildTwo)
        .field("ishavingTimer", &GameData::ishavingTimer)
        .field("ishavingClover", &GameData::ishavingClover)
        .field("ishavingGiftBox", &GameData::ishavingGiftBox)
        .field("ishavingPowerUp", &GameData::ishavingPowerUp)
        .field("ishavingShieldUp", &GameData::ishavingShieldUp)
        .field("ishavingSpeedUp", &GameData::ishavingSpeedUp)
        .field("ishavingWizardJegal", &GameData::ishavingWizardJegal)
        .field("ishavingWizardBangTong", &GameData::ishavingWizardBangTong)
        .field("ishavingAllPlayer", &GameData::ishavingAllPlayer);
}

}  // namespace game
