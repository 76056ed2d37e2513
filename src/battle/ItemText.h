// The texts of the battlefield items and buildings: the banner that announces an item's effect, the
// information line's notices and the log lines of each use. Chosen by the current language: Korean,
// Japanese, Chinese, and English for any other.
#pragma once

#include <array>
#include <string_view>

#include "rules/Languages.h"

namespace game::itemtext {

// The five consumables, in the order of the item panel's use buttons.
inline constexpr std::array<std::string_view, 5> kItems = {"drug", "arrow", "bomb", "repair", "godong"};

// One text in the four languages the game's texts exist in.
struct Localized {
    std::string_view korean;
    std::string_view japanese;
    std::string_view chinese;
    std::string_view english;

    constexpr std::string_view in(std::string_view current) const {
        if (current == language::Korean) return korean;
        if (current == language::Japanese) return japanese;
        if (current == language::Chinese) return chinese;
        return english;
    }
};

struct ItemLine {
    std::string_view item;
    Localized banner;
    // Written when the item's effect runs.
    std::string_view log;
};

inline constexpr std::array<ItemLine, 5> kItemLines = {{
    {"drug",
     {"주변 아군의 체력이 회복되었습니다.", "近くの仲間の健康が回復しました。", "附近盟友的健康状况已恢复。",
      "The health of nearby allies has been restored."},
     "물약 아이템 효과 실행"},
    {"arrow",
     {"화살 난사 시작!", "矢の射撃を始めましょう！", "开始射箭！", "Start arrow shooting!"},
     "화살 아이템 효과 실행"},
    {"bomb",
     {"폭탄이 설치되었습니다.", "爆弾が設置されました。", "炸弹已安装。", "The bomb has been installed."},
     "폭탄 아이템 효과 실행"},
    {"repair",
     {"본진의 내구력이 향상되었습니다.", "本部の体力が向上しました。", "总部的健康状况得到改善。",
      "Headquarters health has been improved."},
     "본진수리 아이템 효과 실행"},
    {"godong",
     {"원군이 더 많이 도착했습니다.", "より多くの同盟軍が到着しました。", "更多的盟友已经抵达。",
      "More allies have arrived."},
     "고동 아이템 효과 실행"},
}};

inline const ItemLine* find(std::string_view item) {
    for (const ItemLine& line : kItemLines)
        if (line.item == item) return &line;
    return nullptr;
}

// A horn or a repair needs a headquarters on the field; without one the item is kept.
inline constexpr Localized kNoHeadquarters = {
    "본진이 없어서 아이템을 사용할 수 없습니다.", "本部がないため、アイテムを使えません。",
    "没有总部，无法使用该道具。", "There is no headquarters: the item was not used."};

// The mercenary's purchase (Korean, Chinese, Japanese, otherwise English).
inline constexpr Localized kMercenary = {"용병이 등장하였다.", "傭兵が登場しました。", "雇佣军出现了。",
                                         "A mercenary appeared."};

// A building refused for want of gold.
inline constexpr Localized kBuildingFail = {"골드가 부족합니다. 설치 할수 없습니다.",
                                            "ゴールドが足りません。インストールできません",
                                            "黄金不够。您无法安装", "Not enough Gold. You can't Install"};

}  // namespace game::itemtext
