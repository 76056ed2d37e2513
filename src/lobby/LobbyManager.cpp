// The lobby controller's life (creation, start, per-frame hand-over of the services' answers, app
// quit), its progress record and its panels.
#include "lobby/LobbyManager.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <sstream>

#include "data/DataManager.h"
#include "data/PrefKeys.h"
#include "lobby/LobbyText.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Authentication.h"
#include "platform/services/RewardedVideo.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"

namespace game {

namespace {

// A panel that is not set is skipped, which spares the Show methods below a check of their own.
void setShown(const hv::Ref<hv::GameObject>& panel, bool shown) {
    if (panel) panel->setActive(shown);
}

void setText(const hv::Ref<hv::Text>& text, int32_t n) {
    if (text) text->setText(std::to_string(n));
}

}  // namespace

// What the services' handlers leave for the per-frame step. The handlers may run on the services'
// threads and may outlive the lobby, so they hold this, never the controller.
struct LobbyManager::ServiceAnswers {
    // Guards dependency and reward. The two atomic flags do without it, and defaultApp is set in
    // awake() before the dependency handler is handed out.
    std::mutex mutex;
    // Empty means nothing new. A second answer that arrives before the next frame replaces the
    // first.
    std::optional<hv::DependencyStatus> dependency;
    std::shared_ptr<const hv::AuthApp> defaultApp;
    std::optional<hv::AdReward> reward;
    // A flag and not a count: two loads reported between frames are handled as one.
    std::atomic<bool> adLoaded{false};
    std::atomic<bool> adClosed{false};
};

// The shared block exists from construction on, so awake() and CreateAndLoadRewardedAd() can hand
// out weak references to it.
LobbyManager::LobbyManager() : answers_(std::make_shared<ServiceAnswers>()) {}
// Destroying the controller gives up its share of the block; after that the handlers' weak
// references no longer lock and late answers are dropped.
LobbyManager::~LobbyManager() = default;

// The object with the expected name is tried first. If it is absent or carries no LobbyManager,
// the search goes by type, so the result may sit on an object with another name.
LobbyManager* LobbyManager::find(hv::World& world) {
    if (auto* o = world.find(object::LobbyManager))
        if (auto* lm = o->getComponent<LobbyManager>()) return lm;
    return world.findObjectOfType<LobbyManager>();
}

std::string LobbyManager::appName() const {
    // Without an app, as before the dependency check has reported success, the name is empty and
    // not an error.
    return app ? app->name : std::string();
}

void LobbyManager::awake() {
    auto& prefs = world().prefs();
    // Both preferences are cleared each time a lobby awakes, so values left by an earlier scene do
    // not carry over.
    pref::IsSinglePlay.write(prefs, false);
    pref::double_exp.write(prefs, false);
    // Taken before the view is moved: Show_TutorialViewOn_Off() compares against this position to
    // tell whether the view is in its place or aside.
    if (tutorialViewUI) originalPos = tutorialViewUI->localPosition();
    audioSource = getComponent<hv::AudioSource>();
    backVol = pref::backVol.read(prefs);
    if (audioSource) audioSource->setVolume(backVol);

    if (auto* services = hv::Services::of(world())) {
        auto& auth = services->authentication();
        // Stored before the check begins, so it is in place by the time an Available answer makes
        // handServiceAnswers() copy it to app.
        answers_->defaultApp = auth.defaultApp();
        std::weak_ptr<ServiceAnswers> answers = answers_;
        auth.checkAndFixDependencies([answers](hv::DependencyStatus status) {
            if (auto a = answers.lock()) {
                std::lock_guard lock(a->mutex);
                a->dependency = status;
            }
        });
    }
}

void LobbyManager::start() {
    auto& w = world();
    connectToService();
    // Comes before CreateAndLoadRewardedAd(), which asks the same service for an ad. Without
    // services both steps do nothing.
    if (auto* services = hv::Services::of(w)) services->rewardedVideo().initialize({});
    CreateAndLoadRewardedAd();
    setJoinButtons(false);
    setStatus(lobbytext::ConnectingToMaster);

    dataManager = getComponent<DataManager>();
    // Initialize() must precede the first Load(), which LoadGameData() makes. With no DataManager
    // on this object, gameData keeps its current values and the texts show those.
    if (dataManager) dataManager->Initialize();
    LoadGameData();

    std::vector<hv::GameObject*> models;
    w.findAllWithTag(tag::Player, models);
    // Replaces whatever the list held, so models from an earlier filling do not stay in it, and
    // does so before the selection steps below run.
    characters.assign(models.begin(), models.end());

    SelectPlayerCharacter(pref::Selected_PlayerCharacter_Name.read(w.prefs()));
    if (joinSingleButton) joinSingleButton->setInteractable(true);
    if (makeRoomButton) makeRoomButton->setInteractable(true);
    AllPlayerSelect();
    Cal_New_Character_Show();

    // The landing view: the first flag that is set wins; the flags after it keep their values.
    auto& prefs = w.prefs();
    // Each landing flag is used once and cleared. If OnRanking and OnStore are both set, this
    // visit shows the ranking and clears only OnRanking; the next visit opens the store, provided
    // nothing changes the flags in between.
    if (pref::OnRanking.read(prefs)) {
        setShown(rankingUI, true);
        pref::OnRanking.write(prefs, false);
    } else if (pref::OnStore.read(prefs)) {
        setShown(itemViewMain, true);
        pref::OnStore.write(prefs, false);
    } else if (!pref::OnEvent.read(prefs)) {
        // Reached only when none of the three flags is set. It changes the sound player's volume
        // but not the backVol field, which awake() filled from another preference.
        if (audioSource) audioSource->setVolume(pref::backVol_LobbyStart.read(prefs));
    } else {
        // The ad was requested further up, so this call also shows the loading bar if the ad
        // button cannot be pressed yet.
        ShowAdsWantYouSelectView(true);
        pref::OnEvent.write(prefs, false);
    }
}

// A closed ad is worked off over two frames. In the first, handServiceAnswers() sets isAdClose,
// the reward is handled and checkAysnc is set; in the second, checkAysnc leads to a new ad request
// and hides the offer. Because checkAysnc is tested first, a close that arrives in the second
// frame waits in isAdClose until the third.
void LobbyManager::update() {
    handServiceAnswers();
    if (checkAysnc) {
        checkAysnc = false;
        // Replaces the ad that has just been closed, so another can be offered later.
        CreateAndLoadRewardedAd();
        ShowAdsWantYouSelectView(false);
    } else if (isAdClose) {
        isAdClose = false;
        // An ad closed without a reward skips the reward panel but still leads to a new ad.
        // Clearing the flag keeps one reward from being counted again at the next close.
        if (isGetRewarded) {
            RewardFromAds();
            isGetRewarded = false;
        }
        checkAysnc = true;
    }
}

// Carries the answers over to the thread that runs update(), so the controller's fields and the UI
// are touched there and not from a service's handler.
void LobbyManager::handServiceAnswers() {
    auto& log = world().log();
    std::optional<hv::DependencyStatus> dependency;
    std::optional<hv::AdReward> reward;
    {
        // Swapping with the empty locals takes and clears both answers in one go under the lock.
        // Logging and UI work come after its release, so a service thread is not kept waiting for
        // them.
        std::lock_guard lock(answers_->mutex);
        dependency.swap(answers_->dependency);
        reward.swap(answers_->reward);
    }
    if (dependency) {
        // With any status but Available, app stays as it was and the reason goes to the log.
        if (*dependency == hv::DependencyStatus::Available)
            app = answers_->defaultApp;
        else
            log.error("Could not resolve all authentication dependencies: " +
                      std::string(hv::dependencyStatusName(*dependency)));
    }
    // exchange reads and clears in one step; with a separate read and write, a load reported
    // between the two would be lost.
    if (answers_->adLoaded.exchange(false)) {
        log.info(lobbylog::AdLoaded);
        // This state is also what ShowAdsWantYouSelectView() reads to decide whether the loading
        // bar is still needed.
        if (showAdsBtn) showAdsBtn->setInteractable(true);
        setShown(loadingbar_forAds, false);
    }
    if (reward) {
        std::ostringstream line;
        line << "HandleRewardedAdRewarded event received for " << reward->amount << " " << reward->type;
        log.info(line.str());
        // The reward is only noted here; update() acts on it once the ad has been closed.
        isGetRewarded = true;
    }
    // A close reported together with its reward is seen after the reward.
    if (answers_->adClosed.exchange(false)) {
        log.info("HandleRewardedAdClosed event received");
        isAdClose = true;
    }
}

void LobbyManager::onApplicationQuit() {
    // Written at every quit, whatever the flag held before.
    pref::isFirstOpen.write(world().prefs(), true);
}

void LobbyManager::SavePlayerData() {
    // Hands over the whole record, not just what changed. Without a DataManager nothing is saved
    // and nothing is reported.
    if (dataManager) dataManager->Save(gameData);
}

// Replaces the record in memory, so a caller that has changed gameData must call SavePlayerData()
// first or lose the change. The four texts are rewritten on every call, even without a
// DataManager, which makes this the way to bring them in line with the record.
void LobbyManager::LoadGameData() {
    if (dataManager) gameData = dataManager->Load();
    setText(gold_Text, gameData.gold);
    setText(myoungsung_Text, gameData.myoung_sung);
    setText(kill_Count_Text, gameData.kill_Count);
    setText(win_Count_Start_Text, gameData.win_Count_Start);
}

// ---- panels ----

void LobbyManager::All_restriction_Off() {
    // All three are hidden together because no note is kept of which one is showing.
    setShown(needToLv_1on1_Enter, false);
    setShown(needToLv_1on1_Make, false);
    setShown(needToLv_Special, false);
}

void LobbyManager::Show_Loading() {
    // Both conditions must hold: level_Count 1 shows nothing, while level_Count 2 shows the circle
    // if canPlayAfterSelect is set. The method never hides the circle.
    if (canPlayAfterSelect && level_Count > 1) setShown(loadingCircle, true);
}

void LobbyManager::OnDisplay_Blue_LoadingBar(bool isactive) {
    setShown(loadingCircleBlue, isactive);
}

void LobbyManager::Show_TutorialView(bool isactive) {
    // Changes visibility only. A view that was moved aside and then hidden comes back still aside.
    setShown(tutorialViewUI, isactive);
}

// Opens the view or slides it in and out. Once the view is active, calls alternate between its own
// place and a spot two widths to the side: with originalPos.x 0 and a width of 800, x goes to 1600
// and then back to 0. The view stays active while it is aside.
void LobbyManager::Show_TutorialViewOn_Off() {
    if (!tutorialViewUI) return;
    hv::GameObject& view = *tutorialViewUI;
    // An inactive view is opened only if the OnTutorial preference is set. Without it the call
    // falls through and just moves the view, which stays hidden.
    if (!view.activeSelf() && pref::OnTutorial.read(world().prefs())) {
        view.setActive(true);
        // The view may have been hidden while aside, so opening puts it back in its place.
        view.setLocalPosition(originalPos);
        return;
    }
    const hv::Vec3 at = view.localPosition();
    // The exact comparison relies on the way back assigning originalPos itself. Subtracting the
    // offset instead could leave a rounding difference, and the view would then not count as being
    // in its place.
    if (at.x == originalPos.x && at.y == originalPos.y && at.z == originalPos.z) {
        // Without a RectTransform the width stays 0 and the view does not move aside.
        float width = 0;
        if (auto* rect = view.getComponent<hv::RectTransform>()) width = rect->size().x;
        view.setLocalPosition({at.x + 2 * width, at.y, at.z});
    } else {
        view.setLocalPosition(originalPos);
    }
}

void LobbyManager::Show_Secret_Key_ForROOMUI(bool isactive) {
    setShown(secrete_key_forRoomUI, isactive);
}

void LobbyManager::ShowFacebookingWantYouSelectView(bool isactive) {
    setShown(FaceBookChoiceUI, isactive);
}

void LobbyManager::Show_RankingView(bool isactive) {
    setShown(rankingUI, isactive);
}

void LobbyManager::Show_ChatView(bool isactive) {
    setShown(chatViewUI, isactive);
}

void LobbyManager::Show_SettingViewUI(bool isactive) {
    setShown(settingViewUI, isactive);
}

void LobbyManager::ShowItemMainView(bool isactive) {
    if (isactive) {
        // The pages are left as they are; ShowItemViewActive() chooses which one shows.
        setShown(itemViewMain, true);
        return;
    }
    // Closing hides the pages; the shop itself is closed by its own close control.
    for (auto& page : itemViews)
        setShown(page, false);
}

// count is a zero-based page index. Every page is set on each call, so the previous one closes by
// itself: with three pages, count 1 gives hidden, shown, hidden. A negative count or one past the
// end matches no page and hides them all; the sign is tested before the cast to an unsigned type.
void LobbyManager::ShowItemViewActive(int32_t count) {
    for (size_t i = 0; i < itemViews.size(); ++i)
        setShown(itemViews[i], count >= 0 && static_cast<size_t>(count) == i);
}

void LobbyManager::ShowItem_DetailView(bool isactive) {
    // The panel driven here is cautionUI_buyItem; cautionUI and cautionUI_anotherChar are fields
    // of their own and stay untouched.
    setShown(cautionUI_buyItem, isactive);
}

void LobbyManager::ShowCantPLAY_withThisItemBuy(bool isactive) {
    setShown(cantPlay_BuyItemUI, isactive);
}

void LobbyManager::ShowAdsWantYouSelectView(bool isactive) {
    setShown(AdsChoiceUI, isactive);
    // The bar shows only while the offer is open and its button exists but cannot be pressed.
    // Closing the offer hides the bar too, and handServiceAnswers() hides it when the ad has
    // loaded.
    setShown(loadingbar_forAds, isactive && showAdsBtn && !showAdsBtn->interactable());
}

void LobbyManager::ShowAfterAds_GetItem(bool isactive) {
    // The same panel that RewardFromAds() opens; this method can also close it.
    setShown(RewardAfterWatchAdsUI, isactive);
}

// Runs at start and again after each closed ad. Without services the ad held so far is kept.
void LobbyManager::CreateAndLoadRewardedAd() {
    auto* services = hv::Services::of(world());
    if (!services) return;
    // From here on the new ad is the one UserChoseToWatchAd() looks at, so a press does nothing
    // until this ad has loaded.
    rewardedAd = services->rewardedVideo().createRewardedAd(std::string(lobbysettings::kRewardedUnitId));
    if (!rewardedAd) return;
    std::weak_ptr<ServiceAnswers> answers = answers_;
    // The handlers are attached before load() is called, as a load that finishes at once would
    // otherwise find no onLoaded to tell.
    rewardedAd->onLoaded = [answers] {
        if (auto a = answers.lock()) a->adLoaded = true;
    };
    rewardedAd->onEarnedReward = [answers](const hv::AdReward& r) {
        if (auto a = answers.lock()) {
            // A reward has an amount and a type, which an atomic flag cannot carry, so it is
            // written under the lock that handServiceAnswers() takes to read it.
            std::lock_guard lock(a->mutex);
            a->reward = r;
        }
    };
    rewardedAd->onClosed = [answers] {
        if (auto a = answers.lock()) a->adClosed = true;
    };
    rewardedAd->load();
}

void LobbyManager::RewardFromAds() {
    // Only shows the panel; the progress record and its texts do not change here.
    setShown(RewardAfterWatchAdsUI, true);
}

void LobbyManager::UserChoseToWatchAd() {
    // A press before the ad has loaded is ignored. What comes of the showing returns through
    // onEarnedReward and onClosed and is handled by update() in a later frame.
    if (rewardedAd && rewardedAd->isLoaded()) rewardedAd->show();
}

// The strings are the names under which the registry knows the members. Renaming a member in C++
// leaves its string as it is, and changing a string affects whatever looks the member up by name,
// so odd spellings such as "checkAysnc" need the same care as any other. app is registered as a
// property computed by appName(), so a reader gets the name and not the service's object.
void LobbyManager::reflect(hv::ClassBuilder<LobbyManager>& c) {
    c.field("gameVersion", &LobbyManager::gameVersion)
        .field("mainCanvas", &LobbyManager::mainCanvas)
        .field("loadingCircleBlue", &LobbyManager::loadingCircleBlue)
        .field("flags", &LobbyManager::flags)
        .field("icon_flags", &LobbyManager::icon_flags)
        .field("country_names", &LobbyManager::country_names)
        .field("checkMarks", &LobbyManager::checkMarks)
        .field("select_flag_image", &LobbyManager::select_flag_image)
        .field("nameText", &LobbyManager::nameText)
        .field("flagsUI", &LobbyManager::flagsUI)
        .field("btnClickedSound", &LobbyManager::btnClickedSound)
        .field("char_btnClickedSound", &LobbyManager::char_btnClickedSound)
        .field("closed_btnClickedSound", &LobbyManager::closed_btnClickedSound)
        .field("login_Sucess_Sound", &LobbyManager::login_Sucess_Sound)
        .field("connectionInfoText", &LobbyManager::connectionInfoText)
        .field("message_InfoText", &LobbyManager::message_InfoText)
        .field("selected_playerCharacter_InfoText", &LobbyManager::selected_playerCharacter_InfoText)
        .field("joinButton", &LobbyManager::joinButton)
        .field("joinButton_Friend", &LobbyManager::joinButton_Friend)
        .field("joinSingleButton", &LobbyManager::joinSingleButton)
        .field("makeRoomButton", &LobbyManager::makeRoomButton)
        .field("canPlayAfterSelect", &LobbyManager::canPlayAfterSelect)
        .field("loadingCircle", &LobbyManager::loadingCircle)
        .field("displayed_Name", &LobbyManager::displayed_Name)
        .field("previous_selected", &LobbyManager::previous_selected)
        .field("characters", &LobbyManager::characters)
        .field("animator", &LobbyManager::animator)
        .field("animationNo", &LobbyManager::animationNo)
        .field("lock_image", &LobbyManager::lock_image)
        .field("dataManager", &LobbyManager::dataManager)
        .field("gameData", &LobbyManager::gameData)
        .field("gold_Text", &LobbyManager::gold_Text)
        .field("myoungsung_Text", &LobbyManager::myoungsung_Text)
        .field("kill_Count_Text", &LobbyManager::kill_Count_Text)
        .field("win_Count_Start_Text", &LobbyManager::win_Count_Start_Text)
        .field("damage_Text", &LobbyManager::damage_Text)
        .field("healt_Text", &LobbyManager::healt_Text)
        .field("pilsal_Text", &LobbyManager::pilsal_Text)
        .field("speed_Text", &LobbyManager::speed_Text)
        .field("can_new_Character_name_Text", &LobbyManager::can_new_Character_name_Text)
        .field("level_Text", &LobbyManager::level_Text)
        .field("exp_Text", &LobbyManager::exp_Text)
        .field("level_Count", &LobbyManager::level_Count)
        .field("exp_Count", &LobbyManager::exp_Count)
        .field("stage_Select", &LobbyManager::stage_Select)
        .field("stage_Lock", &LobbyManager::stage_Lock)
        .field("player_Lock", &LobbyManager::player_Lock)
        .field("can_play_newCharacter_UI", &LobbyManager::can_play_newCharacter_UI)
        .field("itemViewMain", &LobbyManager::itemViewMain)
        .field("cautionUI", &LobbyManager::cautionUI)
        .field("cautionUI_anotherChar", &LobbyManager::cautionUI_anotherChar)
        .field("cautionUI_buyItem", &LobbyManager::cautionUI_buyItem)
        .field("getitemCongratulationUI", &LobbyManager::getitemCongratulationUI)
        .field("cantPlay_BuyItemUI", &LobbyManager::cantPlay_BuyItemUI)
        .field("AdsChoiceUI", &LobbyManager::AdsChoiceUI)
        .field("rankingUI", &LobbyManager::rankingUI)
        .field("chatViewUI", &LobbyManager::chatViewUI)
        .field("secrete_key_forRoomUI", &LobbyManager::secrete_key_forRoomUI)
        .field("settingViewUI", &LobbyManager::settingViewUI)
        .field("tutorialViewUI", &LobbyManager::tutorialViewUI)
        .field("needToLv_Special", &LobbyManager::needToLv_Special)
        .field("needToLv_1on1_Enter", &LobbyManager::needToLv_1on1_Enter)
        .field("needToLv_1on1_Make", &LobbyManager::needToLv_1on1_Make)
        .field("FaceBookChoiceUI", &LobbyManager::FaceBookChoiceUI)
        .field("RewardAfterWatchAdsUI", &LobbyManager::RewardAfterWatchAdsUI)
        .field("showAdsBtn", &LobbyManager::showAdsBtn)
        .field("loadingbar_forAds", &LobbyManager::loadingbar_forAds)
        .field("loadingBar", &LobbyManager::loadingBar)
        .field("lock_stage_selected", &LobbyManager::lock_stage_selected)
        .field("title_Text", &LobbyManager::title_Text)
        .field("mission_Goal_text", &LobbyManager::mission_Goal_text)
        .field("itemDescText", &LobbyManager::itemDescText)
        .field("itemViews", &LobbyManager::itemViews)
        .field("key_for_room", &LobbyManager::key_for_room)
        .field("key_input", &LobbyManager::key_input)
        .field("nowSelectedItem", &LobbyManager::nowSelectedItem)
        .field("nowSeletedItem_Price", &LobbyManager::nowSeletedItem_Price)
        .field("isgold", &LobbyManager::isgold)
        .field("originalPos", &LobbyManager::originalPos)
        .field("audioSource", &LobbyManager::audioSource)
        .field("backVol", &LobbyManager::backVol)
        .property("app", &LobbyManager::appName)
        .field("isAdClose", &LobbyManager::isAdClose)
        .field("isGetRewarded", &LobbyManager::isGetRewarded)
        .field("checkAysnc", &LobbyManager::checkAysnc)
        .property("reconnectFailures", &LobbyManager::reconnectFailures)
        .method("SavePlayerData", &LobbyManager::SavePlayerData)
        .method("LoadGameData", &LobbyManager::LoadGameData)
        .method("Connect", &LobbyManager::Connect)
        .method("Connect_with_Friend", &LobbyManager::Connect_with_Friend)
        .method("Continued_Connect", &LobbyManager::Continued_Connect)
        .method("Start_Special_Stage", &LobbyManager::Start_Special_Stage)
        .method("SceneStart", &LobbyManager::SceneStart)
        .method("Check_Enough_Player_Lv", &LobbyManager::Check_Enough_Player_Lv)
        .method("SetRequired_Level_Gem", &LobbyManager::SetRequired_Level_Gem)
        .method("Reconnect", &LobbyManager::Reconnect)
        .method("All_restriction_Off", &LobbyManager::All_restriction_Off)
        .method("Show_Loading", &LobbyManager::Show_Loading)
        .method("OnDisplay_Blue_LoadingBar", &LobbyManager::OnDisplay_Blue_LoadingBar)
        .method("Show_TutorialView", &LobbyManager::Show_TutorialView)
        .method("Show_TutorialViewOn_Off", &LobbyManager::Show_TutorialViewOn_Off)
        .method("Show_Secret_Key_ForROOMUI", &LobbyManager::Show_Secret_Key_ForROOMUI)
        .method("ShowFacebookingWantYouSelectView", &LobbyManager::ShowFacebookingWantYouSelectView)
        .method("Show_RankingView", &LobbyManager::Show_RankingView)
        .method("Show_ChatView", &LobbyManager::Show_ChatView)
        .method("Show_SettingViewUI", &LobbyManager::Show_SettingViewUI)
        .method("ShowItemMainView", &LobbyManager::ShowItemMainView)
        .method("ShowItemViewActive", &LobbyManager::ShowItemViewActive)
        .method("ShowItem_DetailView", &LobbyManager::ShowItem_DetailView)
        .method("ShowCantPLAY_withThisItemBuy", &LobbyManager::ShowCantPLAY_withThisItemBuy)
        .method("ShowAdsWantYouSelectView", &LobbyManager::ShowAdsWantYouSelectView)
        .method("ShowAfterAds_GetItem", &LobbyManager::ShowAfterAds_GetItem)
        .method("CreateAndLoadRewardedAd", &LobbyManager::CreateAndLoadRewardedAd)
        .method("UserChoseToWatchAd", &LobbyManager::UserChoseToWatchAd)
        .method("RewardFromAds", &LobbyManager::RewardFromAds)
        .method("BTN_SOUND_Play", &LobbyManager::BTN_SOUND_Play)
        .method("ChrBtn_SOUND_Play", &LobbyManager::ChrBtn_SOUND_Play)
        .method("Close_Btn_SOUND_Play", &LobbyManager::Close_Btn_SOUND_Play)
        .method("Login_sucess_SOUND_Play", &LobbyManager::Login_sucess_SOUND_Play)
        .method("Set_Language", &LobbyManager::Set_Language)
        .method("Show_Country_Select", &LobbyManager::Show_Country_Select)
        .method("Show_Choice_Flag", &LobbyManager::Show_Choice_Flag)
        .method("SelectItem", &LobbyManager::SelectItem)
        .method("Cal_Gold_AfterPayforItem", &LobbyManager::Cal_Gold_AfterPayforItem)
        .method("Cal_Gem_AfterPayforItem", &LobbyManager::Cal_Gem_AfterPayforItem)
        .method("GetItem_Done_Effet", &LobbyManager::GetItem_Done_Effet)
        .method("GetItem", &LobbyManager::GetItem)
        .method("CreateAddGold", &LobbyManager::CreateAddGold)
        .method("CreateAddGem", &LobbyManager::CreateAddGem)
        .method("itemDescDisplayViewCtrl", &LobbyManager::itemDescDisplayViewCtrl)
        .method("Show_GetItem_CongratulationUI", &LobbyManager::Show_GetItem_CongratulationUI)
        .method("SelectPlayerCharacter", &LobbyManager::SelectPlayerCharacter)
        .method("SelectPlayerCharacterLock", &LobbyManager::SelectPlayerCharacterLock)
        .method("Display_Selected_Character", &LobbyManager::Display_Selected_Character)
        .method("AcctionAnimated", &LobbyManager::AcctionAnimated)
        .method("Check_Select_Avalable_Player", &LobbyManager::Check_Select_Avalable_Player)
        .method("AllPlayerSelect", &LobbyManager::AllPlayerSelect)
        .method("Cal_New_Character_Show", &LobbyManager::Cal_New_Character_Show)
        .method("Get_Purchased_Character", &LobbyManager::Get_Purchased_Character)
        .method("Show_Player_Lock", &LobbyManager::Show_Player_Lock)
        .method("Show_Can_Play_NewCharacter", &LobbyManager::Show_Can_Play_NewCharacter)
        .method("Show_Off_CautionUI", &LobbyManager::Show_Off_CautionUI)
        .method("Show_OFF_Caution_ShouldAnotherChar", &LobbyManager::Show_OFF_Caution_ShouldAnotherChar)
        .method("Show_Stage_Slect", &LobbyManager::Show_Stage_Slect)
        .method("Close_Stage_Slect", &LobbyManager::Close_Stage_Slect)
        .method("Show_Stage_Lock_Select", &LobbyManager::Show_Stage_Lock_Select)
        .method("Show_Stage_Lock_Off", &LobbyManager::Show_Stage_Lock_Off);
}

}  // namespace game
