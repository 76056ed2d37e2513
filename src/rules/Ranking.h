// How a place on the level leaderboard is encoded, decoded and written for the player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game::ranking {

// Stored and shown when the player has no record on the board.
inline constexpr std::string_view kNoRank = "999th";

// level x 1,000,000 + experience within the level, saturated to the int range (a level read from
// outside cannot overflow it); negative parts count as 0.
int32_t encodeScore(int32_t level, int32_t experience);

struct LevelAndExperience {
    int32_t level = 0;
    int32_t experience = 0;
};
// The inverse of encodeScore for the scores it makes; a negative score decodes as 0 and 0.
LevelAndExperience decodeScore(int32_t score);

// The rank with its English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 22nd, 101st,
// 111th. A rank of 0 or less (no record) gives kNoRank.
std::string ordinal(int32_t rank);

// The name a leaderboard row shows for a player id: up to its first "@" (an e-mail without its
// domain), the whole id when it holds none.
std::string_view shownName(std::string_view playerId);

}  // namespace game::ranking
