// The battle screen: the totals' texts, the cooldown and headquarters bars, the overlays and popups
// of each phase of the battle, the mission panel and the typed story message, floating numbers,
// the follow camera's zoom, the screen's sounds and the buttons that leave the battle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hv {
class AudioSource;
class Button;
class Dropdown;
class FollowCamera;
class GameObject;
class Image;
class Slider;
class Text;
}  // namespace hv

namespace game {

class UIManager : public hv::Behaviour {
public:
    // The screen of the world's current scene; the first one in the scene is remembered when none is.
    static hv::Ref<UIManager> instance(hv::World& world);

    hv::Ref<hv::Text> other_Level_Text;
    hv::Ref<hv::Text> other_Heath_Text;
    hv::Ref<hv::Text> other_Gold_Text;
    hv::Ref<hv::Text> other_Win_Count_Text;
    hv::Ref<hv::Text> other_Player_ChrName_Text;
    hv::Ref<hv::Text> text_loosePenalty;
    // Three clips each; one is drawn at random per attack.
    std::vector<std::string> punch_normal_Sound;
    std::vector<std::string> power_Sound;
    std::vector<std::string> pilsal_Sound;
    std::string normal_Btn_Cliked_sound;
    std::string closed_Btn_Cliked_sound;
    std::string explosion_itemEffect_sound;
    std::string game_over_Sound;
    std::string selectedClip;
    bool isPlologueUI = false;
    hv::Ref<hv::Image> bloodScreen;
    hv::Ref<hv::Image> AttackScreen;
    hv::Ref<hv::GameObject> intermissionPanel;
    hv::Ref<hv::Text> kill_CountText;
    hv::Ref<hv::Text> gold_Text;
    hv::Ref<hv::Text> myoungsung_Text;
    hv::Ref<hv::Text> win_Text;
    hv::Ref<hv::Text> level_Text;
    hv::Ref<hv::Slider> exp_Slider;
    hv::Ref<hv::Text> expt_Text;
    hv::Ref<hv::GameObject> otherinfoUI;
    hv::Ref<hv::GameObject> gameoverUI;
    hv::Ref<hv::GameObject> readyUI;
    hv::Ref<hv::GameObject> startUI;
    hv::Ref<hv::GameObject> startUI_single;
    hv::Ref<hv::GameObject> winUI;
    hv::Ref<hv::GameObject> goUI;
    hv::Ref<hv::GameObject> winPOP;
    hv::Ref<hv::GameObject> losePop;
    hv::Ref<hv::GameObject> levelupUI;
    hv::Ref<hv::Text> newLevel_Text;
    hv::Ref<hv::GameObject> player_outUI;
    hv::Ref<hv::GameObject> exitToHomeUI;
    hv::Ref<hv::GameObject> missionUI;
    hv::Ref<hv::GameObject> inmyTeamUI;
    hv::Ref<hv::GameObject> messageTextUI;
    hv::Ref<hv::GameObject> userinfoUI;
    hv::Ref<hv::Slider> fovCameraView;
    hv::Ref<hv::FollowCamera> followCam;
    hv::Ref<hv::Slider> centerSlider;
    hv::Ref<hv::Text> expt_Text_POP;
    hv::Ref<hv::Text> win_Text_POP;
    hv::Ref<hv::Text> gold_Text_POP;
    hv::Ref<hv::Text> myoungsung_Text_POP;
    std::vector<hv::Ref<hv::GameObject>> starts_POP;
    hv::Ref<hv::Text> expt_Text_POP_defeat;
    hv::Ref<hv::Text> gold_Text_POP_defeat;
    hv::Ref<hv::Text> strategyText;
    hv::Ref<hv::Text> infromationText;
    hv::Ref<hv::Text> mission_stageNo_DisplayText;
    hv::Ref<hv::Text> mission_stageTitle_DisplayText;
    hv::Ref<hv::Text> mission_stageDetail_DisplayText;
    hv::Ref<hv::Text> ChatText;
    hv::Ref<hv::Text> CharacterName;
    std::string writerText;
    bool isButtonClicked = false;
    hv::RoutineHandle messageRoutine;
    hv::Ref<hv::AudioSource> audioSource;
    hv::Ref<hv::Button> restartBtn;
    hv::Ref<hv::Dropdown> dropdown_build;
    hv::Ref<hv::Button> button_D;
    std::vector<hv::Ref<hv::GameObject>> buildingTemplates_Enemy;
    std::vector<hv::Ref<hv::GameObject>> buildingTemplates_Player;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // ---- totals ----
    void UpdateKill_CountText(int32_t n);
    void UpdateGoldText(int32_t n);
    void UpdateGemText(int32_t n);
    void winText(int32_t n);
    void levelText(int32_t n);
    void UpdateExpText(int32_t n);

    // ---- panels ----
    void SetActiveLevelUpUI(int32_t newLevel);
    void SetActiveGameoverUI(bool active);
    void SetActiveExitToHome(bool active);
    void SetActiveMission(bool active, std::string characterName, std::string Descript, bool isPrologue);
    void CloseMissionUI();
    void SetActiveMessageText(bool active, std::string characterName, std::string Descript, bool isPrologue);
    hv::Routine NormalChat(std::string narrator, std::string narration);
    void BtnClicked();
    void SetInMyTeamUI();
    void UserItemInfoDisplay(bool isactive);
    // The building menu's button: opens the menu, or shuts it when open.
    void Show_DropDown_UI();
    // An entry of the building menu was chosen: buys it (any entry but the last) and disables it for
    // the rest of the battle, then shuts the menu.
    void Show_DropDown();
    void Show_Other_Info(bool isactive);
    void Show_Delay_Other_info();
    void DisplayStageMission(int32_t levelcount);

    // ---- floating numbers and camera ----
    // A rising number over `vr` (a damaged or healed unit).
    void SetFloating(hv::GameObject* vr, const std::string& damage_text);
    void FovSettingOfCamera();

    // ---- sounds ----
    void Sound_Normal_Play();
    void Sound_Power_Play();
    void Sound_Pilsal_Play();
    void AudioStart();
    void Btn_Clikced_Sound();
    void Closed_Clicked_Sound();

    // ---- buttons that leave or reload ----
    void Go_Home();
    void Go_RakingView();
    void Go_StoreView();
    void Go_EventView();
    void Go_Restart();
    void GameRestart();

    // Every 0.3 s until the battle is over: the own headquarters' health on `centerSlider`.
    hv::Routine CenterHealthBar();

    static void reflect(hv::ClassBuilder<UIManager>& c);

private:
    // The message typed last, typed again when a stage has no story line.
    std::string lastNarrator_;
    std::string lastNarration_;
    void playRandomAfter(const std::vector<std::string>& clips, float delay);
    // Where a world position shows on the screen, seen through the active follow camera.
    hv::Vec3 screenPointOf(hv::Vec3 worldPosition);
    hv::Ref<hv::FollowCamera> screenCamera_;
};

}  // namespace game
