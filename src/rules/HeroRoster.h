// The eighteen heroes a player can fight as: their ids, display names, unlock requirements and
// starting levels, and where each hero's progress lives in the progress record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "data/GameData.h"
#include "rules/Languages.h"

namespace game {

struct HeroInfo {
    std::string_view id;
    std::string_view koreanName;
    std::string_view chineseName;  // in Chinese characters
    bool freeFromStart = false;
    int32_t startingLevel = 1;
    // Thresholds; the gems and gold are also the price of unlocking. Zero for the free heroes.
    int32_t unlockKills = 0;
    int32_t unlockGems = 0;
    int32_t unlockGold = 0;
    int32_t GameData::*level = nullptr;
    int32_t GameData::*exp = nullptr;
    bool GameData::*have = nullptr;  // null for the free heroes, which are always owned
};

class HeroRoster {
public:
    static constexpr size_t kCount = 18;

    // In the order the progress record declares its per-hero fields.
    static std::span<const HeroInfo, kCount> all();
    // Null for an id that is not one of the eighteen.
    static const HeroInfo* find(std::string_view id);
    // Position in the roster, or -1.
    static int32_t indexOf(std::string_view id);

    // Korean name for "Korean", the name in Chinese characters for "Chinese" and "Japanese", the id
    // itself for any other language.
    static std::string_view displayName(const HeroInfo& hero, std::string_view language);
    // The same for an id; an id that is not in the roster is returned as it is.
    static std::string_view displayName(std::string_view id, std::string_view language);

    // Whether the amounts held meet all three requirements (the free heroes have none).
    static bool meetsUnlock(const HeroInfo& hero, int32_t kills, int32_t gems, int32_t gold);
    // Owned: free from the start, or its flag is set in the record.
    static bool isOwned(const HeroInfo& hero, const GameData& data);
};

}  // namespace game
