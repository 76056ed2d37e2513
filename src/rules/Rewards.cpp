/*
 * Computes battle payouts and charges from arguments alone, with no stored state. winReward picks
 * the amounts by mode and leaves an online win to onlineWinGold; lossCharge sets the charge first,
 * then the gold left. Arithmetic that could overflow is saturated or done in 64 bits.
 */
#include "rules/Rewards.h"

#include <algorithm>

#include "data/GameData.h"
#include "platform/core/Saturating.h"

namespace game::rewards {

namespace {
// 50000 < 2^16: from this streak on any positive wager reaches the cap.
constexpr int32_t kStreakAtCap = 16;
}  // namespace

int32_t addGold(int32_t gold, int32_t amount) {
    return std::max(0, hv::sat::add(gold, amount));
}

int32_t experienceGained(int32_t score, int32_t level, int32_t opponentLevel, bool doubled) {
    if (opponentLevel >= level) return doubled ? hv::sat::mul(score, 2) : score;
    if (score == 0) return 0;
    return doubled ? 2 : 1;
}

int32_t onlineWinGold(int32_t wager, int32_t streak) {
    if (wager <= 0) return 0;
    // A negative shift is undefined, and the upper bound keeps the 64-bit shift from overflowing.
    // Wager 300 pays 2400 at streak 3; at streak 8 it reaches 76800 and is cut to 50000.
    const int32_t doublings = std::clamp(streak, 0, kStreakAtCap);
    return static_cast<int32_t>(std::min<int64_t>(int64_t{wager} << doublings, kMaxOnlineWinGold));
}

WinReward winReward(BattleMode mode, int32_t wager, int32_t streak, int32_t bounty) {
    switch (mode) {
        case BattleMode::SinglePlay:
            return {kSinglePlayWinGold, 0};
        case BattleMode::Practice:
            return {std::max(0, bounty), 0};
        case BattleMode::Online:
            return {onlineWinGold(wager, streak), 1};
    }
    return {};
}

int32_t firstClearGems(int32_t clearedStageCount, int32_t stage) {
    if (stage < 1 || stage > bounds::kScenarioStages) return 0;
    // Widened so the largest count plus 1 cannot overflow. After 3 cleared stages, stage 4 pays 4
    // and stage 3 again pays 0.
    return int64_t{clearedStageCount} + 1 == stage ? stage : 0;
}

LossCharge lossCharge(BattleMode mode, int32_t wager, int32_t gold, int32_t level, int32_t opponentLevel) {
    LossCharge out;
    if (mode != BattleMode::Online) {
        out.charge = kSinglePlayLossGold;
        out.goldAfter = gold >= kSinglePlayLossGold + 1 ? gold - kSinglePlayLossGold : 0;
        return out;
    }
    out.charge = hv::sat::add(hv::sat::mul(2, std::max(0, wager)), 100);
    if (level > opponentLevel) {
        out.charge = hv::sat::truncate(static_cast<float>(out.charge) * 1.5f);
        out.lowLevelPenalty = true;
    }
    // The charge is not lowered to the gold at hand: wager 150 against a weaker opponent charges
    // 400 x 1.5 = 600, and 500 gold becomes 0.
    out.goldAfter = gold > out.charge ? hv::sat::sub(gold, out.charge) : 0;
    return out;
}

int32_t goldAfterEarlyLeave(int32_t gold) {
    return gold < kEarlyLeaveFine ? 0 : gold - kEarlyLeaveFine;
}

}  // namespace game::rewards
