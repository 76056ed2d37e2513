// The battle controller's rules of online battles: waiting for the opponent, practice, the
// master's decision at a commander's death, the order to fall back, the opponent panel, the
// controller's state stream, and the remote calls it receives.
#include <algorithm>
#include <string>
#include <vector>

#include "battle/BattleText.h"
#include "battle/GameManager.h"
#include "battle/HeroAutoPilot.h"
#include "battle/PlayerControllerTotal.h"
#include "battle/UIManager.h"
#include "data/DataManager.h"
#include "data/GameData.h"
#include "platform/core/World.h"
#include "platform/services/Network.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "rules/HeroRoster.h"

namespace game {

namespace {

constexpr int32_t kPracticeOpponents = 6;

// What the remote calls for points may carry. A hit or a death is worth 1 to 20 experience (twice
// that in the special stage) and a kill is always 1; a cost is a few hundred gold at most.
constexpr int32_t kMaxRemotePoints = 1000;
constexpr int32_t kMaxRemoteKills = 1000;
constexpr int32_t kMaxRemoteGold = 100000;

void showObject(const hv::Ref<hv::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

void show(const hv::Ref<hv::Text>& text, const std::string& s) {
    if (text) text->setText(s);
}

}  // namespace

void GameManager::AllPlayerEntered() {
    auto ui = UIManager::instance(world());
    if (isSinglePlay) {
        if (ui && ui->readyUI && ui->readyUI->activeSelf()) {
            ui->readyUI->setActive(false);
            showObject(ui->startUI, true);
        }
        return;
    }
    commanders_.clear();
    world().findAllWithTag(tag::Player, commanders_);
    const size_t present = commanders_.size();

    if (isAllPlayerHere && present <= 1 && !isExcercisePlay) {
        world().log().info(logline::OpponentLeft);
        // An opponent leaving after this device lost does not turn the defeat into a victory.
        if (outcome_ != Outcome::Lost) Win_VictoryDisplyed(true);
        if (ui) showObject(ui->player_outUI, true);
    }
    if (present >= 2 && !isAllPlayerHere) {
        isAllPlayerHere = true;
        world().log().info(logline::AllEntered);
        if (ui) {
            if (ui->readyUI && ui->readyUI->activeSelf()) ui->readyUI->setActive(false);
            showObject(ui->startUI, true);
            ui->Show_Other_Info(true);
        }
    }
    const bool waitingPanelClosed = !ui || !ui->readyUI || !ui->readyUI->activeSelf();
    if (!isAllPlayerHere && present <= 1 && waitingPanelClosed) {
        if (ui) showObject(ui->startUI_single, true);
        auto* net = hv::Network::of(world());
        const bool master = !net || !net->inRoom() || net->isMasterClient();
        if (!master) return;
        if (net && net->inRoom()) {
            net->client().setRoomOpen(false);
            net->client().setRoomVisible(false);
        }
        isExcercisePlay = true;
        isAllPlayerHere = true;
        enablePracticeBoss();
        const int32_t choices =
            std::min<int32_t>(kPracticeOpponents, static_cast<int32_t>(playerTemplates.size()));
        if (choices <= 0) return;
        hv::GameObject* chosen =
            playerTemplates[static_cast<size_t>(world().random().range(0, choices))].get();
        if (!chosen) return;
        hv::Vec3 base;
        if (auto* point = world().findWithTag(tag::SpawnPointsEnemy)) base = point->position();
        hv::Vec3 at = base + world().random().insideUnitSphere() * 5.0f;
        // Like the commander, it has no gravity to bring it down: it stands at the point's height.
        at.y = base.y;
        hv::GameObject* enemy = net ? net->instantiate(chosen->name(), at, hv::Quat::identity(),
                                                       {hv::Value(std::string(spawndata::ComputerHero))})
                                    : world().instantiate(*chosen, at, hv::Quat::identity());
        if (enemy) {
            enemy->setLayer(layer::Enemy);
            if (auto* controller = enemy->getComponent<PlayerControllerTotal>())
                controller->isEnemyTeamPlayer = true;
            if (!enemy->getComponent<HeroAutoPilot>()) enemy->addComponent<HeroAutoPilot>();
        }
        world().log().info(logline::PracticeEnemy);
    }
}

void GameManager::enablePracticeBoss() {
    // Collected first: activating runs its enable step, which must not run inside the iteration.
    std::vector<hv::GameObject*> waiting;
    world().forEachSceneObject([&](hv::GameObject& o) {
        if (o.compareTag(tag::Boss) && !o.activeSelf() && o.layer() == layer::Enemy) waiting.push_back(&o);
    });
    for (hv::GameObject* boss : waiting)
        boss->setActive(true);
}

void GameManager::DecisionOfGameOver_in_Master() {
    isGameOver_ = true;
    if (auto ui = UIManager::instance(world())) ui->SetActiveGameoverUI(true);
    Win_VictoryDisplyed(false);
    auto* net = hv::Network::of(world());
    if (auto* v = view(); v && net)
        v->rpc(rpc::Win_VictoryDisplyed,
               net->isMasterClient() ? hv::RpcTarget::Others : hv::RpcTarget::MasterClient,
               {hv::Value(true)});
}

void GameManager::PressedBtnForBack() {
    auto* net = hv::Network::of(world());
    const bool decides = isSinglePlay || !net || !net->inRoom() || net->isMasterClient();
    bool& flag = decides ? isOrderToBack_from_Master : isOrderToBack_from_Local;
    flag = !flag;
    show(GoOrBackText, caption(world(), flag ? "Go" : "Back"));
    if (auto ui = UIManager::instance(world()))
        show(ui->strategyText, caption(world(), flag ? "Back" : "Go"));
    if (!decides)
        if (auto* v = view()) v->rpc(rpc::ChangeIsOrderToBack_from_Local, hv::RpcTarget::MasterClient, {});
}

void GameManager::ChangeIsOrderToBack_from_Local() {
    isOrderToBack_from_Local = !isOrderToBack_from_Local;
}

// "ChangeIsOrderToBack_from_Local": the other device's order to its own soldiers, so only that
// device sends it; from the master (to itself or to the guest) it would flip the other side's order.
void GameManager::remoteChangeIsOrderToBack_from_Local() {
    auto* net = hv::Network::of(world());
    if (net && net->currentSender() != 0 && net->currentCallFromMaster()) {
        net->refuseWrongSender(rpc::ChangeIsOrderToBack_from_Local, "only the other device sends it");
        return;
    }
    ChangeIsOrderToBack_from_Local();
}

// The panel is filled once. On a slow machine or link the opponent's first stream can come after the
// 2 s: the fill then waits for it rather than showing the fields' zeros for the whole battle.
void GameManager::Show_Other_Info() {
    auto* net = hv::Network::of(world());
    if (otherInfoReceived_ || !net || !net->inRoom()) {
        Show_Real_Other_Info();
        return;
    }
    otherInfoWaiting_ = true;
}

void GameManager::OtherInfoReceived() {
    otherInfoReceived_ = true;
    if (!otherInfoWaiting_) return;
    otherInfoWaiting_ = false;
    Show_Real_Other_Info();
}

void GameManager::Show_Real_Other_Info() {
    if (isDisplayOtherInfo) return;
    auto ui = UIManager::instance(world());
    if (!ui) return;
    auto* net = hv::Network::of(world());
    const bool master = !net || !net->inRoom() || net->isMasterClient();
    show(ui->other_Gold_Text, std::to_string(master ? other_Gold_Client : other_Gold_Master));
    show(ui->other_Level_Text,
         caption(world(), "Lv. ") + std::to_string(master ? other_Level_Client : other_Level_Master));
    show(ui->other_Win_Count_Text, std::to_string(master ? other_Win_Count_Client : other_Win_Count_Master));
    show(ui->other_Heath_Text, std::to_string(master ? other_Health_Client : other_Health_Master));
    commanders_.clear();
    world().findAllWithTag(tag::Player, commanders_);
    for (size_t i = 0; i < commanders_.size() && i < 2; ++i) {
        if (commanders_[i] == playerCharacter.get()) continue;
        const std::string& name = commanders_[i]->name();
        // The hero's name as the player's language writes it; the object carries the hero id.
        const std::string id = name.substr(0, name.find('('));
        show(ui->other_Player_ChrName_Text,
             caption(world(), "Player: ") +
                 std::string(HeroRoster::displayName(id, currentLanguage(world()))));
        break;
    }
    isDisplayOtherInfo = true;
}

void GameManager::Gold_Check() {
    auto* net = hv::Network::of(world());
    const bool master = !net || !net->inRoom() || net->isMasterClient();
    (master ? other_Gem_Master : other_Gem_Client) = myoungsung;
    (master ? other_Level_Master : other_Level_Client) = level_Count;
    (master ? other_Win_Count_Master : other_Win_Count_Client) = gameData.win_Count_Start;
}

void GameManager::onStreamWrite(hv::StreamWriter& out) {
    out.send(level_Count);
}

void GameManager::onStreamRead(hv::StreamReader& in) {
    other_Level = std::clamp(in.nextInt(other_Level), bounds::kMinLevel, bounds::kMaxLevel);
}

bool GameManager::acceptFromMasterOnly(std::string_view method) {
    auto* net = hv::Network::of(world());
    if (!net || net->currentSender() == 0 || net->currentCallFromMaster()) return true;
    net->refuseNotFromMaster(method);
    return false;
}

bool GameManager::acceptInRange(std::string_view method, int32_t value, int32_t lo, int32_t hi) {
    auto* net = hv::Network::of(world());
    if (!net || net->currentSender() == 0 || (value >= lo && value <= hi)) return true;
    net->refuseBadArguments(method, "its argument " + std::to_string(value) + " is outside " +
                                        std::to_string(lo) + " to " + std::to_string(hi));
    return false;
}

// "AddScore" (points): 0 to kMaxRemotePoints.
void GameManager::remoteAddScore(int32_t newScore) {
    if (acceptInRange(rpc::AddScore, newScore, 0, kMaxRemotePoints)) AddScore(newScore);
}

// "AddKill_Count" (kills): 0 to kMaxRemoteKills; from the master only.
void GameManager::remoteAddKill_Count(int32_t newScore) {
    if (acceptFromMasterOnly(rpc::AddKill_Count) &&
        acceptInRange(rpc::AddKill_Count, newScore, 0, kMaxRemoteKills))
        AddKill_Count(newScore);
}

// "Add_Gold" (amount, negative for a cost): -kMaxRemoteGold to kMaxRemoteGold; from the master only.
void GameManager::remoteAdd_Gold(int32_t newScore) {
    if (acceptFromMasterOnly(rpc::Add_Gold) &&
        acceptInRange(rpc::Add_Gold, newScore, -kMaxRemoteGold, kMaxRemoteGold))
        Add_Gold(newScore);
}

// "Win_VictoryDisplyed": the master client decides every outcome; the other device may only concede
// (its commander died, or it left), which is a victory here.
bool GameManager::remoteWin_VictoryDisplyed(bool isWin) {
    auto* net = hv::Network::of(world());
    if (!net || net->currentSender() == 0 || net->currentCallFromMaster() || isWin)
        return Win_VictoryDisplyed(isWin);
    net->refuseNotFromMaster(rpc::Win_VictoryDisplyed);
    return isWin;
}

}  // namespace game
