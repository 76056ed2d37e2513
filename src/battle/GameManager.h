// The battle controller: one per battlefield scene. It takes the lobby's choices, spawns the
// commander, keeps the battle's running totals (level, experience, gold, gems, kills, win streak),
// runs the attack buttons and their cooldowns, carries out the battlefield items and the building
// purchases of both devices, decides and shows the outcome, pays the rewards, records the result on
// the leaderboard and takes the player back to the lobby or into a retry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/GameData.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkView.h"
#include "rules/Rewards.h"

namespace hv {
class GameObject;
class Image;
class Slider;
class Text;
}  // namespace hv

namespace game {

class DataManager;
class PlayerControllerTotal;
class Attack;
class Shake;
class LivingEntity;
class EnemyMulti;

class GameManager : public hv::Behaviour, public hv::NetworkCallbacks, public hv::StreamObserver {
public:
    GameManager();

    // The controller of the world's current scene; the first one in the scene is remembered when
    // none is.
    static hv::Ref<GameManager> instance(hv::World& world);

    // ---- mode and state ----
    bool isSinglePlay = false;
    bool isExcercisePlay = false;
    bool isAllPlayerHere = false;
    bool winPopUp = false;
    bool isPaused = false;
    bool isPartial_Pause = false;

    bool isGameOver() const { return isGameOver_; }
    void setIsGameOver(bool over) { isGameOver_ = over; }

    // ---- the commander ----
    // Element 0 is the fallback hero; elements 0 to 5 are the practice opponents.
    std::vector<hv::Ref<hv::GameObject>> playerTemplates;
    hv::Ref<hv::GameObject> playerCharacter;
    hv::Vec3 randomSpawnPos;
    hv::Ref<PlayerControllerTotal> playerControllerTotal;
    hv::Ref<Attack> attack;
    hv::Ref<Shake> shake;

    // ---- running totals ----
    int32_t level_Count = 1;
    int32_t exp_Count = 0;
    int32_t gold = 0;
    int32_t myoungsung = 0;
    int32_t kill_Count = 0;
    int32_t win_score = 0;
    int32_t wantedMoney = 500;
    int32_t other_Level = 1;
    float delta_Make_Enemy_interval_Time = 10;

    // ---- persistence and leaderboard ----
    hv::Ref<DataManager> dataManager;
    GameData gameData;
    std::string level_count_key = "comquorvaleostrevane-RANK-4C56454C-0000A001";
    std::string kill_count_key = "comquorvaleostrevane-RANK-4B494C4C-0000A002";
    std::string gem_count_key = "comquorvaleostrevane-RANK-47454D53-0000A003";
    std::string gold_count_key = "comquorvaleostrevane-RANK-474F4C44-0000A004";
    std::string win_count_key = "comquorvaleostrevane-RANK-57494E53-0000A005";

    // ---- attack buttons and cooldowns ----
    hv::Ref<hv::GameObject> Btn_A;
    hv::Ref<hv::GameObject> Btn_B;
    hv::Ref<hv::GameObject> Btn_C;
    float maxPowerCoolTime = 0;
    float nowPowerCoolTime = 0;
    float maxPilsalCoolTime = 0;
    float nowPilsalCoolTime = 0;
    int32_t remainPilsalCount = 0;
    float intensity_by_Level = 1;
    float nowReturnSoldierTime = 0;
    hv::Ref<hv::Slider> powerCoolTimeSlider;
    hv::Ref<hv::Slider> pilsalCoolTimeSlider;
    hv::Ref<hv::Slider> returnSoldierSlider;
    hv::Ref<hv::Image> powerIconImage;
    hv::Ref<hv::Image> pilsalIconImage;
    hv::Ref<hv::Text> remainPilsalCountText;

    // ---- the controller's own screen pieces ----
    hv::Ref<hv::Text> gold_Text;
    hv::Ref<hv::Text> myoungsung_Text;
    hv::Ref<hv::Text> kill_Count_Text;
    hv::Ref<hv::Text> win_Count_Start_Text;
    hv::Ref<hv::GameObject> tutorialViewUI;
    hv::Vec3 homePos;
    hv::Ref<hv::Text> GoOrBackText;

    // ---- online battles ----
    bool isOrderToBack_from_Master = false;
    bool isOrderToBack_from_Local = false;
    int32_t other_Gold_Master = 0;
    int32_t other_Gold_Client = 0;
    int32_t other_Health_Master = 0;
    int32_t other_Health_Client = 0;
    int32_t other_Level_Master = 0;
    int32_t other_Level_Client = 0;
    int32_t other_Gem_Master = 0;
    int32_t other_Gem_Client = 0;
    int32_t other_Win_Count_Master = 0;
    int32_t other_Win_Count_Client = 0;
    bool isDisplayOtherInfo = false;

    // ---- lifecycle ----
    void awake() override;
    void start() override;
    void onDestroy() override;
    void onApplicationQuit() override;
    void onLeftRoom() override;
    void onStreamWrite(hv::StreamWriter& out) override;
    void onStreamRead(hv::StreamReader& in) override;

    // ---- battle life ----
    void PlayerSpawn();
    void AllPlayerEntered();
    void EndGame();
    void DecisionOfGameOver_in_Master();
    bool Win_VictoryDisplyed(bool isWin);
    void Win_PopUP();
    void Lose_PopUP();
    void Win_PopUP_Close();
    void Lose_PopUP_Close();
    void ExitRoom(bool realily);
    void Exit_with_Ranking();
    void Exit_with_Store();
    void Exit_with_Event();
    void SinglePlayGameOut();
    void Restart();
    void LoadGameData();
    void SaveData();
    void PauseOn();
    void PartialPause();
    void TransferToLeaderboard();

    // ---- scoring ----
    void AddScore(int32_t newScore);
    void AddKill_Count(int32_t newScore);
    void AddMyoungsung(int32_t newScore);
    void Add_Gold(int32_t newScore);
    void AddLevel(int32_t newScore);
    void AddWin(int32_t newScore);
    bool Can_Pass_with_This_Level_and_Gem(int32_t levelCount, int32_t gem, int32_t stageCount);
    int32_t SetRequired_Level_count(int32_t stageCount);

    // ---- buttons and cooldowns ----
    void Push_A_Btn();
    void Push_B_Btn();
    void Push_C_Btn();
    void ButtonOn_A();
    void ButtonOn_B();
    void ButtonOn_C();
    void CalculatorByLevel(float levelCount, bool isHaveItem);
    hv::Routine Cal_CoolTime_Power(float delayedTime);
    hv::Routine Cal_CoolTime_Pilsal(float delayedTime);
    hv::Routine Cal_CoolTime_Soldier(float delayedTime);
    hv::Routine ShowAttackeImage();

    // ---- online orders and the opponent panel ----
    void PressedBtnForBack();
    void ChangeIsOrderToBack_from_Local();
    void Show_Other_Info();
    void Show_Real_Other_Info();
    void Gold_Check();
    // The opponent's commander's state stream has filled the opponent's fields: a panel whose fill
    // came before them is filled now.
    void OtherInfoReceived();

    // ---- help view ----
    void Show_TutorialView(bool isactive);
    void Show_TutorialViewOn_Off();

    // ---- battlefield items (isMaster: the local player used it; false: the master carries out the
    // other device's request) ----
    void DrugItemEffect(bool isMaster);
    void ArrowItemEffect(bool isMaster);
    void BombItemEffect(bool isMaster);
    void RestoreCenter(bool isMaster);
    void GoDongItemEffect(bool isMaster);

    // ---- buildings ----
    void Set_Building(int32_t index);
    void CreatOur_Building(int32_t count);
    void CreatEnemy_Building(int32_t count);
    void DisplayUI_SpwanFail();

    static void reflect(hv::ClassBuilder<GameManager>& c);

private:
    bool isGameOver_ = false;
    // The commander's health whose death ends the battle, and this controller's listener on it.
    hv::Ref<LivingEntity> deathEntity_;
    uint32_t deathListener_ = 0;
    bool losePopUp_ = false;
    enum class Outcome : uint8_t { None, Won, Lost };
    Outcome outcome_ = Outcome::None;
    hv::RoutineHandle powerRoutine_;
    hv::RoutineHandle pilsalRoutine_;
    // Reused by the per-second presence check so that it allocates nothing once warmed up.
    std::vector<hv::GameObject*> commanders_;
    // The opponent's values have come with its commander's stream; the panel's fill waits for them.
    bool otherInfoReceived_ = false;
    bool otherInfoWaiting_ = false;
    // Practice: switches on the practice boss that waits inactive on the field, once the battle is
    // a practice battle, so that its enable step raises the bounty as it appears.
    void enablePracticeBoss();
    bool isDestroyingSelf() const;
    void hideAttackButtons();
    float normalInterval() const;
    // Remote calls that only the master client sends; a local call (no sender) always runs.
    bool acceptFromMasterOnly(std::string_view method);
    // A remote call's number outside its range is refused (logged and counted as a bad message).
    bool acceptInRange(std::string_view method, int32_t value, int32_t lo, int32_t hi);
    void remoteAddScore(int32_t newScore);
    void remoteAddKill_Count(int32_t newScore);
    void remoteAdd_Gold(int32_t newScore);
    // The outcome is the master client's decision: from the other device only its concession (true).
    bool remoteWin_VictoryDisplyed(bool isWin);
    // The other device's order: refused when the master sends it.
    void remoteChangeIsOrderToBack_from_Local();
    bool hasDoubleExp() const;
    rewards::BattleMode battleMode() const;
    // The experience line of both popups: "LEVEL UP!!" or the experience gained in this battle.
    std::string experienceLine() const;
    bool isOnlineNotMaster() const;
    hv::NetworkView* view() const;
    void subscribeToCommanderDeath();
    void setButtonShown(const hv::Ref<hv::GameObject>& button, bool shown);
    hv::Routine blinkIcon(hv::Ref<hv::Image> icon);

    // Items and buildings (GameManagerItems.cpp).
    // On an online device that is not the master client: sends the effect's request to the master
    // and returns true; the effect itself then runs there.
    bool sendItemRequestToMaster(std::string_view method);
    // The commander an effect works around: the local one, or on the master the other device's.
    hv::GameObject* itemUser(bool isMaster);
    hv::GameObject* otherCommander();
    hv::GameObject* spawnForSide(std::string_view templateName, hv::Vec3 at, hv::Quat rotation,
                                 int32_t layer);
    void createBuilding(int32_t count, bool ours);
    void watchBuildingDeath(EnemyMulti& building, bool mercenary, bool ours);
    // Requests the other device sends to the master: refused (logged, counted) from anyone else.
    bool acceptFromOtherDevice(std::string_view method);
    // The master's own building request: refused from any other device.
    bool acceptFromMasterItself(std::string_view method);
    void remoteDrugItemEffect(bool isMaster);
    void remoteArrowItemEffect(bool isMaster);
    void remoteBombItemEffect(bool isMaster);
    void remoteRestoreCenter(bool isMaster);
    void remoteGoDongItemEffect(bool isMaster);
    void remoteCreatOur_Building(int32_t count);
    void remoteCreatEnemy_Building(int32_t count);
    void remoteDisplayUI_SpwanFail();
};

}  // namespace game
