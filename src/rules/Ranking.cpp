/*
 * Packs level and experience into one integer that sorts by level first, unpacks it again, and
 * formats ranks and player names for display.
 */
#include "rules/Ranking.h"

#include <algorithm>
#include <limits>

#include "platform/core/Saturating.h"

namespace game::ranking {

namespace {
constexpr int64_t kLevelFactor = 1'000'000;
}

// Level 12 with 3400 experience gives 12003400. Experience must stay below 1000000 to decode
// unchanged, since more carries into the level. From level 2148 up the score saturates.
int32_t encodeScore(int32_t level, int32_t experience) {
    const int64_t score = std::max<int64_t>(level, 0) * kLevelFactor + std::max<int64_t>(experience, 0);
    return hv::sat::narrow(score);
}

LevelAndExperience decodeScore(int32_t score) {
    if (score < 0) return {};
    const int32_t level = static_cast<int32_t>(score / kLevelFactor);
    return {level, static_cast<int32_t>(score - level * kLevelFactor)};
}

std::string ordinal(int32_t rank) {
    if (rank <= 0) return std::string(kNoRank);
    const int32_t lastTwo = rank % 100;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th", so 111 gives "111th" but 121 gives "121st".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (rank % 10) {
            case 1:
                suffix = "st";
                break;
            case 2:
                suffix = "nd";
                break;
            case 3:
                suffix = "rd";
                break;
            default:
                break;
        }
    }
    return std::to_string(rank) + suffix;
}

std::string_view shownName(std::string_view playerId) {
    // Without an '@', find returns npos and the whole id is kept.
    return playerId.substr(0, playerId.find('@'));
}

}  // namespace game::ranking
