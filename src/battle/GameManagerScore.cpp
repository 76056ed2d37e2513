// The battle controller's running totals, the result popups and their rewards, the recruiting gate,
// and the record on the leaderboard at the end of the battle.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "battle/BattleText.h"
#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "platform/core/Saturating.h"
#include "platform/core/World.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "rules/HeroLevels.h"
#include "rules/HeroRoster.h"
#include "rules/Ranking.h"
#include "rules/Rewards.h"

namespace game {

namespace {

// A text the scene has not wired up is skipped, so the popups can be filled in without checking
// each field first.
void show(const hv::Ref<hv::Text>& text, const std::string& s) {
    if (text) text->setText(s);
}

}  // namespace

// Either source is enough: the owned gift box or the stored double-experience setting, which is
// read afresh on each call.
bool GameManager::hasDoubleExp() const {
    return gameData.ishavingGiftBox || pref::double_exp.read(world().prefs());
}

// Single play is tested first, so it wins if both flags are set; online is what remains when
// neither is.
rewards::BattleMode GameManager::battleMode() const {
    if (isSinglePlay) return rewards::BattleMode::SinglePlay;
    return isExcercisePlay ? rewards::BattleMode::Practice : rewards::BattleMode::Online;
}

// Experience counts only while the battle runs; AddWin has the opposite guard. The gain is worked
// out from the level held before any level-up in this call.
void GameManager::AddScore(int32_t newScore) {
    if (isGameOver_) return;
    const bool doubled = hasDoubleExp();
    exp_Count =
        hv::sat::add(exp_Count, rewards::experienceGained(newScore, level_Count, other_Level, doubled));
    if (doubled && other_Level >= level_Count) world().log().info(logline::DoubleExp);
    auto ui = UIManager::instance(world());
    // One call raises the level by one at most, and the count restarts at 0 with no surplus
    // carried over. If the threshold were 100, a count of 90 plus a gain of 30 would give one
    // level and 0 experience, not 20. The text is updated after this block so that it shows the
    // restarted count.
    if (exp_Count >= levels::experienceToLevelUp(level_Count)) {
        AddLevel(1);
        exp_Count = 0;
        if (ui) ui->SetActiveLevelUpUI(level_Count);
    }
    if (ui) ui->UpdateExpText(exp_Count);
}

// The total is kept even when no UIManager exists; only the display is skipped. The other Add
// methods work the same way.
void GameManager::AddKill_Count(int32_t newScore) {
    kill_Count = hv::sat::add(kill_Count, newScore);
    if (auto ui = UIManager::instance(world())) ui->UpdateKill_CountText(kill_Count);
}

void GameManager::AddMyoungsung(int32_t newScore) {
    myoungsung = hv::sat::add(myoungsung, newScore);
    if (auto ui = UIManager::instance(world())) ui->UpdateGemText(myoungsung);
}

void GameManager::Add_Gold(int32_t newScore) {
    gold = rewards::addGold(gold, newScore);
    if (auto ui = UIManager::instance(world())) ui->UpdateGoldText(gold);
}

void GameManager::AddLevel(int32_t newScore) {
    // Held to the levels there are, so that nothing computed from the level can overflow.
    level_Count = std::clamp(hv::sat::add(level_Count, newScore), bounds::kMinLevel, bounds::kMaxLevel);
    if (auto ui = UIManager::instance(world())) ui->levelText(level_Count);
}

// A win counts only once isGameOver_ is set, so the flag has to be up before Win_PopUP calls this
// for an online battle.
void GameManager::AddWin(int32_t newScore) {
    if (!isGameOver_) return;
    win_score = hv::sat::add(win_score, newScore);
    if (auto ui = UIManager::instance(world())) ui->winText(win_score);
}

int32_t GameManager::SetRequired_Level_count(int32_t stageCount) {
    return levels::requiredLevelForStage(stageCount);
}

// Decides whether a stage may be entered, and on refusal tells the player what is needed. Stage 4
// asks for 60 gems: 59 / 15 gives 3 and fails, 60 / 15 gives 4 and passes. Dividing the gems,
// rather than multiplying the stage, keeps the test free of overflow.
bool GameManager::Can_Pass_with_This_Level_and_Gem(int32_t levelCount, int32_t gem, int32_t stageCount) {
    const int32_t required = SetRequired_Level_count(stageCount);
    if (gem / 15 >= stageCount && levelCount >= required) return true;
    // The first stage and the special stage 100 are open whatever the player holds. The message is
    // built only after this, so they never trigger it.
    if (stageCount == 1 || stageCount == 100) return true;
    // Widened to 64 bits because 15 times a large stage number may not fit in 32.
    const std::string gems = std::to_string(int64_t{15} * stageCount);
    const std::string level = std::to_string(required);
    std::string message;
    if (currentLanguage(world()) == language::Korean)
        message =
            "보석이 부족하거나 레벨이 모자랍니다.보석 " + gems + "와, Lv " + level + "이상이 필요합니다.";
    else
        message = "Not enough Diamond or Lv. You Need Diamond " + gems + ", Lv" + level;
    if (auto ui = UIManager::instance(world())) ui->SetActiveMessageText(true, "Player", message, false);
    return false;
}

// Compares the battle's totals with the stored ones. A level-up restarts exp_Count, so a
// difference would mean nothing then and a fixed text stands in. At an unchanged level, a stored
// 120 and a current 170 give "50".
std::string GameManager::experienceLine() const {
    auto& prefs = world().prefs();
    if (level_Count > pref::nowLevel.read(prefs)) return "LEVEL UP!!";
    return std::to_string(hv::sat::sub(exp_Count, pref::nowExp.read(prefs)));
}

void GameManager::Win_PopUP() {
    // The flag is raised before anything is paid, so a repeated call cannot grant the rewards
    // twice.
    if (winPopUp) return;
    winPopUp = true;
    auto ui = UIManager::instance(world());
    if (ui && ui->winPOP) ui->winPOP->setActive(true);

    const rewards::BattleMode mode = battleMode();
    // Has to precede the reward, which is computed from win_score and should see this win
    // included.
    if (mode == rewards::BattleMode::Online) AddWin(1);
    const rewards::WinReward reward =
        rewards::winReward(mode, pref::Bet_Money_Win.read(world().prefs()), win_score, wantedMoney);
    Add_Gold(reward.gold);
    if (reward.gems) AddMyoungsung(reward.gems);
    if (ui) {
        show(ui->gold_Text_POP, std::to_string(reward.gold));
        show(ui->expt_Text_POP, experienceLine());
        show(ui->myoungsung_Text_POP, std::to_string(reward.gems));
        show(ui->win_Text_POP, std::to_string(win_score));
    }
    if (isSinglePlay) {
        // From here on AddScore ignores further experience, so the totals recorded below stay as
        // they are.
        isGameOver_ = true;
        const int32_t stage = pref::PlayingStageNo.read(world().prefs());
        // Zero gems means there is no first-clear reward, and the block is skipped. The cleared
        // count is raised only after it has been used for this check. The text then replaces the
        // gem figure written above, while both amounts are added to the total.
        if (const int32_t gems = rewards::firstClearGems(gameData.clearedStageCount, stage)) {
            gameData.clearedStageCount += 1;
            AddMyoungsung(gems);
            if (ui) show(ui->myoungsung_Text_POP, std::to_string(gems));
        }
    }
    TransferToLeaderboard();
}

void GameManager::Lose_PopUP() {
    // Settled once per battle, like the win popup, however often the defeat is announced.
    if (losePopUp_) return;
    losePopUp_ = true;
    auto ui = UIManager::instance(world());
    if (ui && ui->losePop) ui->losePop->setActive(true);
    if (!isSinglePlay && ui && ui->restartBtn) ui->restartBtn->gameObject().setActive(false);

    auto* net = hv::Network::of(world());
    // With no network or outside a room this device counts as the master. The opponent's level is
    // therefore the client's on the master and the master's on a client.
    const bool onMaster = !net || !net->inRoom() || net->isMasterClient();
    const rewards::LossCharge loss =
        rewards::lossCharge(battleMode(), pref::Bet_Money_Loss.read(world().prefs()), gold, level_Count,
                            onMaster ? other_Level_Client : other_Level_Master);
    if (loss.lowLevelPenalty) {
        if (ui) show(ui->text_loosePenalty, "Lose to a low-level opponent: 50% penalty");
        world().log().info(logline::LostToLowerLevel);
    }
    // The charge arrives as a finished balance, so gold is assigned directly instead of through
    // Add_Gold, and the gold display has to be refreshed here.
    gold = loss.goldAfter;
    if (ui) {
        ui->UpdateGoldText(gold);
        show(ui->gold_Text_POP_defeat, "-" + std::to_string(loss.charge));
        show(ui->expt_Text_POP_defeat, experienceLine());
    }
    TransferToLeaderboard();
}

// Folds level and experience into a single score and sends it with the id of the hero saved for
// this battle. Without services nothing is sent.
void GameManager::TransferToLeaderboard() {
    hv::World& w = world();
    w.log().info(logline::Leaderboard);
    auto* services = hv::Services::of(w);
    if (!services) return;
    const int32_t score = ranking::encodeScore(level_Count, exp_Count);
    std::string heroId = pref::Selected_PlayerCharacter_Name_BattleSave.read(w.prefs());
    // The callback holds the world and not this controller, so it does not depend on the
    // controller still existing when the answer comes; the world must.
    hv::World* where = &w;
    services->backend().recordScore(
        level_count_key, score, std::move(heroId),
        [where](const std::string& state, const std::string&, const std::string&, const nlohmann::json&) {
            where->log().info(state == hv::BackendState::Success ? "Success" : "Fail");
        });
}

}  // namespace game
