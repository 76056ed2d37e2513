// The lobby controller, on the scene object "Lobby Manager": it loads the saved progress, keeps the
// selected hero and its level, opens and closes the lobby's panels, connects to the room service,
// finds or makes a room of two for an online battle, and starts the battle scenes (the online
// battlefield, the ten scenario stages and the special stage). Hero selection and unlocking are
// further operations of the same controller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/GameData.h"
#include "lobby/ReconnectBackoff.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/services/Network.h"
#include "rules/GameNames.h"

namespace hv {
class Animator;
class AudioSource;
class Button;
class Canvas;
class GameObject;
class Image;
class InputField;
class RewardedAd;
class Slider;
class Text;
struct AuthApp;
}  // namespace hv

namespace game {

class DataManager;

class LobbyManager : public hv::Behaviour, public hv::NetworkCallbacks {
public:
    LobbyManager();
    ~LobbyManager() override;

    // The controller on the scene object "Lobby Manager", or the first one in the scene.
    static LobbyManager* find(hv::World& world);

    std::string gameVersion = std::string(build::GameVersion);
    std::shared_ptr<hv::RewardedAd> rewardedAd;
    hv::Ref<hv::Canvas> mainCanvas;
    hv::Ref<hv::GameObject> loadingCircleBlue;
    // Language choice panel.
    std::vector<hv::Ref<hv::GameObject>> flags;
    std::vector<std::string> icon_flags;
    std::vector<std::string> country_names;
    std::vector<hv::Ref<hv::GameObject>> checkMarks;
    hv::Ref<hv::Image> select_flag_image;
    hv::Ref<hv::Text> nameText;
    hv::Ref<hv::GameObject> flagsUI;
    std::string btnClickedSound;
    std::string char_btnClickedSound;
    std::string closed_btnClickedSound;
    std::string login_Sucess_Sound;
    hv::Ref<hv::Text> connectionInfoText;
    hv::Ref<hv::Text> message_InfoText;
    hv::Ref<hv::Text> selected_playerCharacter_InfoText;
    hv::Ref<hv::Button> joinButton;
    hv::Ref<hv::Button> joinButton_Friend;
    hv::Ref<hv::Button> joinSingleButton;
    hv::Ref<hv::Button> makeRoomButton;
    bool canPlayAfterSelect = false;
    hv::Ref<hv::GameObject> loadingCircle;
    std::string displayed_Name;
    hv::Ref<hv::GameObject> previous_selected;
    std::vector<hv::Ref<hv::GameObject>> characters;
    hv::Ref<hv::Animator> animator;
    int32_t animationNo = 0;
    std::string lock_image;
    hv::Ref<DataManager> dataManager;
    GameData gameData;
    hv::Ref<hv::Text> gold_Text;
    hv::Ref<hv::Text> myoungsung_Text;
    hv::Ref<hv::Text> kill_Count_Text;
    hv::Ref<hv::Text> win_Count_Start_Text;
    hv::Ref<hv::Text> damage_Text;
    hv::Ref<hv::Text> healt_Text;
    hv::Ref<hv::Text> pilsal_Text;
    hv::Ref<hv::Text> speed_Text;
    hv::Ref<hv::Text> can_new_Character_name_Text;
    hv::Ref<hv::GameObject> level_Text;
    hv::Ref<hv::GameObject> exp_Text;
    int32_t level_Count = 0;
    int32_t exp_Count = 0;
    // Panels.
    hv::Ref<hv::GameObject> stage_Select;
    hv::Ref<hv::GameObject> stage_Lock;
    hv::Ref<hv::GameObject> player_Lock;
    hv::Ref<hv::GameObject> can_play_newCharacter_UI;
    hv::Ref<hv::GameObject> itemViewMain;
    hv::Ref<hv::GameObject> cautionUI;
    hv::Ref<hv::GameObject> cautionUI_anotherChar;
    hv::Ref<hv::GameObject> cautionUI_buyItem;
    hv::Ref<hv::GameObject> getitemCongratulationUI;
    hv::Ref<hv::GameObject> cantPlay_BuyItemUI;
    hv::Ref<hv::GameObject> AdsChoiceUI;
    hv::Ref<hv::GameObject> rankingUI;
    hv::Ref<hv::GameObject> chatViewUI;
    hv::Ref<hv::GameObject> secrete_key_forRoomUI;
    hv::Ref<hv::GameObject> settingViewUI;
    hv::Ref<hv::GameObject> tutorialViewUI;
    hv::Ref<hv::GameObject> needToLv_Special;
    hv::Ref<hv::GameObject> needToLv_1on1_Enter;
    hv::Ref<hv::GameObject> needToLv_1on1_Make;
    hv::Ref<hv::GameObject> FaceBookChoiceUI;
    hv::Ref<hv::GameObject> RewardAfterWatchAdsUI;
    hv::Ref<hv::Button> showAdsBtn;
    hv::Ref<hv::GameObject> loadingbar_forAds;
    hv::Ref<hv::Slider> loadingBar;
    hv::Ref<hv::Text> lock_stage_selected;
    hv::Ref<hv::Text> title_Text;
    hv::Ref<hv::Text> mission_Goal_text;
    hv::Ref<hv::Text> itemDescText;
    std::vector<hv::Ref<hv::GameObject>> itemViews;
    std::string key_for_room;
    hv::Ref<hv::InputField> key_input;
    std::string nowSelectedItem;
    int32_t nowSeletedItem_Price = 0;
    bool isgold = true;
    hv::Vec3 originalPos;
    hv::Ref<hv::AudioSource> audioSource;
    float backVol = 0;
    std::shared_ptr<const hv::AuthApp> app;
    bool isAdClose = false;
    bool isGetRewarded = false;
    bool checkAysnc = false;

    // ---- lifecycle ----
    void awake() override;
    void start() override;
    void update() override;
    void onApplicationQuit() override;

    // ---- room service callbacks ----
    void onConnectedToMaster() override;
    void onDisconnected(const std::string& cause) override;
    void onJoinRandomFailed(int32_t code, const std::string& message) override;
    void onJoinedRoom() override;

    // ---- progress ----
    void SavePlayerData();
    void LoadGameData();

    // ---- matchmaking and battle starts ----
    void Connect();
    void Connect_with_Friend();
    void Continued_Connect(std::string nameEveryFriendKnows);
    void Start_Special_Stage(int32_t stage);
    void SceneStart();
    bool Check_Enough_Player_Lv(int32_t number);
    int32_t SetRequired_Level_Gem(int32_t stageCount);
    // The delayed reconnect after a lost connection.
    void Reconnect();

    // ---- panels ----
    void All_restriction_Off();
    void Show_Loading();
    void OnDisplay_Blue_LoadingBar(bool isactive);
    void Show_TutorialView(bool isactive);
    void Show_TutorialViewOn_Off();
    void Show_Secret_Key_ForROOMUI(bool isactive);
    void ShowFacebookingWantYouSelectView(bool isactive);
    void Show_RankingView(bool isactive);
    void Show_ChatView(bool isactive);
    void Show_SettingViewUI(bool isactive);
    void ShowItemMainView(bool isactive);
    void ShowItemViewActive(int32_t count);
    void ShowItem_DetailView(bool isactive);
    void ShowCantPLAY_withThisItemBuy(bool isactive);
    void ShowAdsWantYouSelectView(bool isactive);
    void ShowAfterAds_GetItem(bool isactive);
    void CreateAndLoadRewardedAd();
    void UserChoseToWatchAd();
    // Shows the reward panel, which draws the reward.
    void RewardFromAds();

    // ---- sounds and language ----
    void BTN_SOUND_Play();
    void ChrBtn_SOUND_Play();
    void Close_Btn_SOUND_Play();
    void Login_sucess_SOUND_Play();
    void Set_Language();
    void Show_Country_Select(bool isactive);
    void Show_Choice_Flag(int32_t num);
    // The language code the device's system language selects (0, English, for any other language).
    static int32_t languageCodeFor(std::string_view systemLanguage);
    static constexpr int32_t kLanguageCount = 11;
    static constexpr int32_t kNoLanguageChosen = 11;

    // ---- item shop ----
    void SelectItem(std::string itemName);
    void Cal_Gold_AfterPayforItem(int32_t gold);
    void Cal_Gem_AfterPayforItem(int32_t gem);
    // Completes the purchase of the chosen item at the accepted price (the argument is not used).
    void GetItem_Done_Effet(std::string item);
    // Sets the flag of the item of that name; returns false for a name the shop does not sell.
    bool GetItem(std::string itemName);
    void CreateAddGold(int32_t gold);
    void CreateAddGem(int32_t gem);
    void itemDescDisplayViewCtrl(hv::Ref<hv::GameObject> target);
    void Show_GetItem_CongratulationUI(bool isactive);

    // ---- hero selection and unlocking ----
    void SelectPlayerCharacter(std::string playerCharacterName);
    void SelectPlayerCharacterLock(std::string playerCharacterName);
    void Display_Selected_Character(std::string playerCharacterName);
    void AcctionAnimated();
    void Check_Select_Avalable_Player();
    void AllPlayerSelect();
    void Cal_New_Character_Show();
    // Marks the hero owned after an unlock paid with gold and gems, and runs the ownership sweep.
    void Get_Purchased_Character(std::string playerCharacterName);
    void Show_Player_Lock(bool isActive);
    void Show_Can_Play_NewCharacter(bool isActive);
    void Show_Off_CautionUI();
    void Show_OFF_Caution_ShouldAnotherChar();

    // ---- stages ----
    void Show_Stage_Slect();
    void Close_Stage_Slect();
    void Show_Stage_Lock_Select(int32_t stageCount);
    void Show_Stage_Lock_Off();

    // Retries of the lost connection since the last success (for tests and the console).
    int32_t reconnectFailures() const { return backoff_.failures(); }
    std::string appName() const;

    static void reflect(hv::ClassBuilder<LobbyManager>& c);

private:
    struct ServiceAnswers;

    hv::Network* network() const;
    bool isConnected() const;
    void connectToService();
    void setJoinButtons(bool interactable);
    void setStatus(std::string_view text);
    // The selection steps shared by both ways of selecting a hero.
    void selectHero(const std::string& id);
    // The hero may be played and has the level for the start; otherwise the panel saying why.
    bool mayStart(const hv::Ref<hv::GameObject>& levelPanel, bool levelOk);
    void handServiceAnswers();
    // Adds a signed amount to the gold or the gems, shows it, and saves when asked to.
    void addGold(int32_t n, bool save);
    void addGem(int32_t n, bool save);
    // The stored language code, held to 0..kNoLanguageChosen (anything else counts as no choice).
    int32_t storedLanguageCode();

    ReconnectBackoff backoff_;
    // A price check accepted the price of the item chosen last; the confirmation buys nothing otherwise.
    bool priceAccepted_ = false;
    // Written by the services' handlers, possibly on their threads; read in the per-frame step.
    std::shared_ptr<ServiceAnswers> answers_;
};

}  // namespace game
