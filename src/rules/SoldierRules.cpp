/*
 * Answers small questions about soldiers from constants and a language table, keeping no state.
 * Tags and language names are compared exactly, and one that matches nothing falls through to a
 * default: the lowest cost or the English text. The returned texts view string literals, so they
 * stay valid for the whole run.
 */
#include "rules/SoldierRules.h"

#include <array>

#include "rules/GameNames.h"

namespace game::soldiers {

namespace {

struct Warning {
    std::string_view language;
    std::string_view attacked;
    std::string_view danger;
};

// The array size must equal the number of rows. With a row too few, the last entry would have an
// empty language, and princessWarning would return empty text for an empty systemLanguage.
constexpr std::array<Warning, 10> kWarnings = {{
    {"Arabic", "الأميرة تتعرض للهجوم.", "الاميرة في خطر !!!"},
    {"Chinese", "公主受到攻击。", "公主有危险！！！"},
    {"German", "Die Prinzessin wird angegriffen.", "Die Prinzessin ist in Gefahr!!!"},
    {"French", "La princesse est attaquée.", "La princesse est en danger !!!"},
    {"Japanese", "プリンセスが攻撃されています。", "姫が危険です！"},
    {"Korean", "공주가 공격 받고 있습니다.", "공주가 위험합니다!!!"},
    {"Portuguese", "A princesa está sob ataque.", "A princesa está em perigo !!!"},
    {"Russian", "На принцессу напали.", "Принцесса в опасности !!!"},
    {"Thai", "เจ้าหญิงอยู่ภายใต้การโจมตี", "เจ้าหญิงตกอยู่ในอันตราย!!!"},
    {"Vietnamese", "Công chúa đang bị tấn công.", "Công chúa đang gặp nguy hiểm !!!"},
}};
constexpr Warning kOtherWarning{"", "Princess is under Attack.", "The princess is in danger!!!"};
constexpr float kDangerHealth = 40;

}  // namespace

int32_t spawnCost(std::string_view t) {
    if (t == tag::Nurse) return 15;
    if (t == tag::Hammer || t == tag::ArrowMan) return 10;
    return 5;
}

int32_t hitExperience(bool hammer, bool specialStage) {
    const int32_t points = hammer ? 2 : 1;
    return specialStage ? 2 * points : points;
}

// Float addition depends on order, so regrouping the terms can change the last bits. With r1 = 1
// and level 5 the factor is about 2.8.
float stageFactor(float r1, int32_t level) {
    return r1 + static_cast<float>(level) * 0.2f + 0.8f;
}

std::string_view princessWarning(std::string_view systemLanguage, float healthAfterHit) {
    // Starts at the English row, which remains when no language matches.
    const Warning* w = &kOtherWarning;
    for (const Warning& candidate : kWarnings)
        if (candidate.language == systemLanguage) w = &candidate;
    return healthAfterHit > kDangerHealth ? w->attacked : w->danger;
}

std::string_view headquartersMessage(std::string_view currentLanguage) {
    if (currentLanguage == "Korean") return "본진이 설치됨";
    if (currentLanguage == "Chinese") return "总部安装";
    if (currentLanguage == "Japanese") return "本社設置";
    return "Headquarter installation";
}

std::string_view recruitRefusal(std::string_view systemLanguage) {
    if (systemLanguage == "Korean")
        return "보석 또는 플레이어 캐릭터의 Lv이 부족해서 아군으로 만들 수 없습니다.";
    return "Not enough Gem or Level";
}

}  // namespace game::soldiers
