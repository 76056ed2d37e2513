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
#include "platform/core/World.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "rules/HeroLevels.h"

namespace game {

namespace {

constexpr int32_t kMaxOnlineWinGold = 50000;
constexpr int32_t kSinglePlayWinGold = 100;
constexpr int32_t kSinglePlayLossGold = 100;

void show(const hv::Ref<hv::Text>& text, const std::string& s) {
    if (text) text->setText(s);
}

}  // namespace

bool GameManager::hasDoubleExp() const {
    return gameData.ishavingGiftBox || pref::double_exp.read(world().prefs());
}

void GameManager::AddScore(int32_t newScore) {
    if (isGameOver_) return;
    const bool doubled = hasDoubleExp();
    if (other_Level >= level_Count) {
        exp_Count += doubled ? 2 * newScore : newScore;
        if (doubled) world().log().info(logline::DoubleExp);
    } else if (newScore != 0) {
        exp_Count += doubled ? 2 : 1;
    }
    auto ui = UIManager::instance(world());
    if (exp_Count >= levels::experienceToLevelUp(level_Count)) {
        AddLevel(1);
        exp_Count = 0;
        if (ui) ui->SetActiveLevelUpUI(level_Count);
    }
    if (ui) ui->UpdateExpText(exp_Count);
}

void GameManager::AddKill_Count(int32_t newScore) {
    kill_Count += newScore;
    if (auto ui = UIManager::instance(world())) ui->UpdateKill_CountText(kill_Count);
}

void GameManager::AddMyoungsung(int32_t newScore) {
    myoungsung += newScore;
    if (auto ui = UIManager::instance(world())) ui->UpdateGemText(myoungsung);
}

void GameManager::Add_Gold(int32_t newScore) {
    gold = std::max(0, gold + newScore);
    if (auto ui = UIManager::instance(world())) ui->UpdateGoldText(gold);
}

void GameManager::AddLevel(int32_t newScore) {
    level_Count += newScore;
    if (auto ui = UIManager::instance(world())) ui->levelText(level_Count);
}

void GameManager::AddWin(int32_t newScore) {
    if (!isGameOver_) return;
    win_score += newScore;
    if (auto ui = UIManager::instance(world())) ui->winText(win_score);
}

int32_t GameManager::SetRequired_Level_count(int32_t stageCount) {
    return levels::requiredLevelForStage(stageCount);
}

bool GameManager::Can_Pass_with_This_Level_and_Gem(int32_t levelCount, int32_t gem, int32_t stageCount) {
    const int32_t required = SetRequired_Level_count(stageCount);
    if (gem / 15 >= stageCount && levelCount >= required) return true;
    if (stageCount == 1 || stageCount == 100) return true;
    const std::string gems = std::to_string(15 * stageCount);
    const std::string level = std::to_string(required);
    std::string message;
    if (currentLanguage(world()) == "Korean")
        message =
            "보석이 부족하거나 레벨이 모자랍니다.보석 " + gems + "와, Lv " + level + "이상이 필요합니다.";
    else
        message = "Not enough Diamond or Lv. You Need Diamond " + gems + ", Lv" + level;
    if (auto ui = UIManager::instance(world())) ui->SetActiveMessageText(true, "Player", message, false);
    return false;
}

std::string GameManager::experienceLine() const {
    auto& prefs = world().prefs();
    if (level_Count > pref::nowLevel.read(prefs)) return "LEVEL UP!!";
    return std::to_string(exp_Count - pref::nowExp.read(prefs));
}

void GameManager::Win_PopUP() {
    if (winPopUp) return;
    winPopUp = true;
    auto ui = UIManager::instance(world());
    if (ui && ui->winPOP) ui->winPOP->setActive(true);

    int32_t paid = 0;
    if (isSinglePlay) {
        paid = kSinglePlayWinGold;
    } else if (isExcercisePlay) {
        paid = wantedMoney;
    } else {
        AddWin(1);
        const int64_t bet = pref::Bet_Money_Win.read(world().prefs());
        int64_t reward = kMaxOnlineWinGold;
        if (win_score < 31) reward = std::min<int64_t>(bet * (int64_t{1} << win_score), kMaxOnlineWinGold);
        paid = static_cast<int32_t>(std::max<int64_t>(reward, 0));
    }
    Add_Gold(paid);
    const bool onlineWin = !isSinglePlay && !isExcercisePlay;
    if (onlineWin) AddMyoungsung(1);
    if (ui) {
        show(ui->gold_Text_POP, std::to_string(paid));
        show(ui->expt_Text_POP, experienceLine());
        show(ui->myoungsung_Text_POP, onlineWin ? "1" : "0");
        show(ui->win_Text_POP, std::to_string(win_score));
    }
    if (isSinglePlay) {
        isGameOver_ = true;
        const int32_t stage = pref::PlayingStageNo.read(world().prefs());
        if (gameData.clearedStageCount + 1 == stage) {
            gameData.clearedStageCount += 1;
            AddMyoungsung(stage);
            if (ui) show(ui->myoungsung_Text_POP, std::to_string(stage));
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

    if (isSinglePlay || isExcercisePlay) {
        if (gold >= kSinglePlayLossGold + 1) {
            Add_Gold(-kSinglePlayLossGold);
        } else {
            gold = 0;
            if (ui) ui->UpdateGoldText(gold);
        }
        if (ui) show(ui->gold_Text_POP_defeat, "-100");
    } else {
        int32_t charge = 2 * pref::Bet_Money_Loss.read(world().prefs()) + 100;
        auto* net = hv::Network::of(world());
        const bool onMaster = !net || !net->inRoom() || net->isMasterClient();
        const int32_t opponentLevel = onMaster ? other_Level_Client : other_Level_Master;
        if (level_Count > opponentLevel) {
            charge = static_cast<int32_t>(static_cast<float>(charge) * 1.5f);
            if (ui) show(ui->text_loosePenalty, "Lose to a low-level opponent: 50% penalty");
            world().log().info(logline::LostToLowerLevel);
        }
        if (gold > charge) {
            Add_Gold(-charge);
        } else {
            gold = 0;
            if (ui) ui->UpdateGoldText(gold);
        }
        if (ui) show(ui->gold_Text_POP_defeat, "-" + std::to_string(charge));
    }
    if (ui) show(ui->expt_Text_POP_defeat, experienceLine());
    TransferToLeaderboard();
}

void GameManager::TransferToLeaderboard() {
    hv::World& w = world();
    w.log().info(logline::Leaderboard);
    auto* services = hv::Services::of(w);
    if (!services) return;
    const int32_t score = level_Count * 1000000 + exp_Count;
    std::string heroId = pref::Selected_PlayerCharacter_Name_BattleSave.read(w.prefs());
    hv::World* where = &w;
    services->backend().recordScore(
        level_count_key, score, std::move(heroId),
        [where](const std::string& state, const std::string&, const std::string&, const nlohmann::json&) {
            where->log().info(state == hv::BackendState::Success ? "Success" : "Fail");
        });
}

}  // namespace game
