// What a battle pays and charges: the experience of one scoring event, the gold of the result
// popups (the online wager, the practice bounty, the single-player reward and charge), the gems of
// a first clear and the fine for leaving a running online battle. Pure
// functions of their arguments; every sum and product stays inside int32 whatever it is given.
#pragma once

#include <cstdint>

namespace game::rewards {

enum class BattleMode : uint8_t { SinglePlay, Practice, Online };

inline constexpr int32_t kMaxOnlineWinGold = 50000;
inline constexpr int32_t kSinglePlayWinGold = 100;
inline constexpr int32_t kSinglePlayLossGold = 100;
inline constexpr int32_t kEarlyLeaveFine = 500;

// Gold after adding `amount` (negative for a cost): never below 0, and at most the int32 maximum.
int32_t addGold(int32_t gold, int32_t amount);

// Experience one scoring event adds: the score (twice the score with double experience) when the
// opponent is not weaker; otherwise 1 (2 doubled) for a score that is not 0, whatever its size.
int32_t experienceGained(int32_t score, int32_t level, int32_t opponentLevel, bool doubled);

// Gold of an online win with `streak` wins in a row, this one counted: the wager doubled once per
// win, paid up to 50000. A wager of 0 or less pays nothing; a streak below 0 counts as 0.
int32_t onlineWinGold(int32_t wager, int32_t streak);

struct WinReward {
    int32_t gold = 0;
    int32_t gems = 0;
};
// The win popup's gold and gems: single-player 100 gold; practice the bounty (0 when it is
// negative); online the wager doubled per streak and 1 gem. Stage gems come from firstClearGems.
WinReward winReward(BattleMode mode, int32_t wager, int32_t streak, int32_t bounty);

// Gems for winning single-player stage `stage`: the stage number when it is the next uncleared
// scenario stage (it equals clearedStageCount + 1), else 0. Only stages 1 to 10 are scenario
// stages, so the count of cleared stages never passes 10.
int32_t firstClearGems(int32_t clearedStageCount, int32_t stage);

struct LossCharge {
    int32_t charge = 0;            // what the popup shows after "-"
    bool lowLevelPenalty = false;  // lost to a lower-level opponent: the charge is 1.5 times
    int32_t goldAfter = 0;
};
// The lose popup's charge. Single-player and practice: 100, or all the gold when there are 100
// or fewer. Online: 2 x wager + 100, 1.5 times (cut to a whole number) when the commander's level is
// above the opponent's; all the gold when there is not more than the charge.
LossCharge lossCharge(BattleMode mode, int32_t wager, int32_t gold, int32_t level, int32_t opponentLevel);

// Gold kept after leaving a running online battle: 500 less, or nothing when below 500.
int32_t goldAfterEarlyLeave(int32_t gold);

}  // namespace game::rewards
