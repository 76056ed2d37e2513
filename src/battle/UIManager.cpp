/*
 * Shows the battle's state on screen and passes button presses on to the game manager. Counters,
 * panels and floating numbers change when their methods are called, while CenterHealthBar polls
 * the scene by itself. Messages follow a chain: closing the mission panel calls
 * SetActiveMessageText, which picks the words and starts NormalChat, and BtnClicked later closes
 * the message, with isPlologueUI carrying its kind from one to the other. Panel and label
 * references are tested before use, so a scene may leave them unset.
 */
#include "battle/UIManager.h"

#include <string_view>
#include <typeinfo>

#include "battle/BattleText.h"
#include "battle/DropDownController.h"
#include "battle/GameManager.h"
#include "battle/MyInfoViewCtrl.h"
#include "battle/StoryText.h"
#include "data/PrefKeys.h"
#include "feedback/SlidingTextEffect.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/FollowCamera.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/resources/AssetLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenPoint.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "rules/HeroLevels.h"

namespace game {

namespace {

constexpr std::string_view kFloatingTemplate = "Text";
constexpr std::string_view kDongTakBoss = "Boss_Enemy_DongTak";
constexpr float kCenterBarPeriod = 0.3f;
// The building menu's last entry, which buys nothing.
constexpr int32_t kBuildNothing = 3;

void show(const hv::Ref<hv::Text>& text, int32_t n) {
    if (text) text->setText(std::to_string(n));
}

void showObject(const hv::Ref<hv::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

// Splits off the next UTF-8 character of `s` starting at `at`.
size_t nextCharLength(const std::string& s, size_t at) {
    // The lead byte tells the length: below 0xC0 one byte, then two, three or four. A Korean
    // syllable that starts with 0xEB takes three. A stray continuation byte counts as one, so the
    // caller's loop always moves on.
    const auto lead = static_cast<unsigned char>(s[at]);
    size_t n = 1;
    if (lead >= 0xF0)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    // A character cut off at the end of the string is shortened to the bytes that are left, which
    // keeps the append in range; at must be below s.size().
    return std::min(n, s.size() - at);
}

}  // namespace

// A call may come before awake has run, so an empty slot falls back to a scene search, and the
// result is stored to spare later calls that search. The reference is empty when the search finds
// no such component.
hv::Ref<UIManager> UIManager::instance(hv::World& world) {
    auto remembered = world.instance<UIManager>();
    if (remembered) return remembered;
    if (auto* found = world.findObjectOfType<UIManager>()) {
        world.setInstance(found);
        return hv::Ref<UIManager>(found);
    }
    return {};
}

void UIManager::awake() {
    if (!world().instance<UIManager>()) world().setInstance(this);
}

// The slot is cleared only by the component that holds it, so destroying a second one does not
// take the first out of use.
void UIManager::onDestroy() {
    if (world().instance<UIManager>().get() == this) world().setInstance<UIManager>(nullptr);
}

void UIManager::start() {
    startCoroutine(CenterHealthBar());
    audioSource = getComponent<hv::AudioSource>();
    if (audioSource) audioSource->setVolume(pref::backVol.read(world().prefs()));
    showObject(intermissionPanel, true);
    auto gm = GameManager::instance(world());
    const bool single = gm ? gm->isSinglePlay : pref::IsSinglePlay.read(world().prefs());
    if (single && button_D) button_D->gameObject().setActive(false);
    // The item bar's counts and use buttons are right from the start, before the panel first opens.
    if (userinfoUI)
        if (auto* info = userinfoUI->getComponent<MyInfoViewCtrl>()) info->RefreshItemCounts();
}

// Copies the health bar of the center on the player's layer into centerSlider every 0.3 seconds.
// It is launched from start and ends for good once the game is over.
hv::Routine UIManager::CenterHealthBar() {
    std::vector<hv::GameObject*> centers;
    while (true) {
        auto gm = GameManager::instance(world());
        if (gm && gm->isGameOver()) co_return;
        // The pointers are gathered anew each round, because a center may have been destroyed
        // during the wait.
        centers.clear();
        world().findAllWithTag(tag::Center, centers);
        // Nothing is copied until two centers exist. If one disappears later, the slider stays at
        // its last value.
        if (centers.size() >= 2 && centerSlider) {
            for (hv::GameObject* center : centers) {
                if (center->layer() != layer::Player) continue;
                if (auto* bar = center->getComponentInChildren<hv::Slider>()) {
                    centerSlider->gameObject().setActive(true);
                    // The maximum is copied along with the value so that the fill keeps its
                    // proportion: 150 of 300 shows half, whatever maximum the slider had before.
                    centerSlider->setMaxValue(bar->maxValue());
                    centerSlider->setValue(bar->value());
                }
            }
        }
        co_await hv::wait::seconds(kCenterBarPeriod);
    }
}

void UIManager::UpdateKill_CountText(int32_t n) {
    show(kill_CountText, n);
}
void UIManager::UpdateGoldText(int32_t n) {
    show(gold_Text, n);
}
void UIManager::UpdateGemText(int32_t n) {
    show(myoungsung_Text, n);
}
void UIManager::winText(int32_t n) {
    show(win_Text, n);
}
void UIManager::levelText(int32_t n) {
    show(level_Text, n);
}

// The threshold comes from the manager's current level, or from level 1 without a manager, so the
// level must be raised before this call for the text and bar to show the new limit. With n = 40
// and a threshold of 100 the text ends in 40/100 and the bar gets 40 out of 100.
void UIManager::UpdateExpText(int32_t n) {
    auto gm = GameManager::instance(world());
    const int32_t level = gm ? gm->level_Count : 1;
    const int32_t threshold = levels::experienceToLevelUp(level);
    if (expt_Text)
        expt_Text->setText(caption(world(), "Exp.") + std::to_string(n) + "/" + std::to_string(threshold));
    if (exp_Slider) {
        exp_Slider->setMaxValue(static_cast<float>(threshold));
        exp_Slider->setValue(static_cast<float>(n));
    }
}

void UIManager::SetActiveLevelUpUI(int32_t newLevel) {
    showObject(levelupUI, true);
    show(newLevel_Text, newLevel);
}

void UIManager::SetActiveGameoverUI(bool active) {
    showObject(gameoverUI, active);
    // Hiding the panel leaves the sound alone. On showing it the source is stopped first, since a
    // stop after the game-over sound has started could cut that sound off.
    if (!active || !audioSource) return;
    audioSource->stop();
    audioSource->playOneShot(game_over_Sound);
}

void UIManager::SetActiveExitToHome(bool active) {
    showObject(exitToHomeUI, active);
}

// Opening only shows the panel and ignores the other arguments. Closing it is what starts the
// message, with the given words or, for a prologue, those of the story table.
void UIManager::SetActiveMission(bool active, std::string characterName, std::string Descript,
                                 bool isPrologue) {
    showObject(missionUI, active);
    if (active) return;
    // Kept for BtnClicked, which has no arguments of its own and must close the message by the
    // same branch that opened it.
    isPlologueUI = isPrologue;
    SetActiveMessageText(true, std::move(characterName), std::move(Descript), isPrologue);
}

// With isPrologue true the two text arguments go unused, as SetActiveMessageText looks up the
// words by the stored stage number.
void UIManager::CloseMissionUI() {
    SetActiveMission(false, "", "", true);
}

// Both kinds of message are typed by a single NormalChat routine, held in messageRoutine. An
// ordinary message uses the caller's words, while a prologue ignores them and reads the story
// table. PartialPause is called on opening and on closing alike.
void UIManager::SetActiveMessageText(bool active, std::string characterName, std::string Descript,
                                     bool isPrologue) {
    if (auto gm = GameManager::instance(world())) gm->PartialPause();
    showObject(messageTextUI, active);
    if (!isPrologue) {
        if (active) {
            // A message still being typed must end first: both routines would write to writerText,
            // and their letters would mix.
            stopCoroutine(messageRoutine);
            // Both strings are copied before the moves below give them away. A later prologue
            // whose stage has no line falls back on these copies.
            lastNarrator_ = characterName;
            lastNarration_ = Descript;
            messageRoutine = startCoroutine(NormalChat(std::move(characterName), std::move(Descript)));
        } else {
            stopCoroutine(messageRoutine);
        }
        return;
    }
    const int32_t stage = pref::PlayingStageNo.read(world().prefs());
    if (active) {
        stopCoroutine(messageRoutine);
        if (const storytext::StoryLine* line = storytext::find(stage, currentLanguage(world()))) {
            lastNarrator_ = std::string(line->speaker);
            lastNarration_ = std::string(line->text);
        }
        // A stage without a story line types the last message again.
        messageRoutine = startCoroutine(NormalChat(lastNarrator_, lastNarration_));
        return;
    }
    world().log().info(logline::StoryClosed);
    if (stage == 2) {
        world().log().info(logline::DongTakOff);
        // Dong Tak speaks the line of stage 2, and closing it switches off the boss object of that
        // name. If the object is not found, nothing more is done.
        if (auto* boss = world().find(kDongTakBoss)) boss->setActive(false);
    }
    stopCoroutine(messageRoutine);
    // An ordinary message opened directly does not set this flag, so it has to be cleared here, or
    // BtnClicked would close that message as a prologue.
    isPlologueUI = false;
}

// The strings are taken by value so that they live in the routine's frame; references could dangle
// once the caller returns while the typing goes on.
hv::Routine UIManager::NormalChat(std::string narrator, std::string narration) {
    if (CharacterName) CharacterName->setText(narrator);
    // The line grows letter by letter into memory made once for the whole of it, in the message's
    // text as in its own buffer.
    writerText.clear();
    writerText.reserve(narration.size());
    // Each step adds one whole character of well-formed text, so the label does not receive half a
    // UTF-8 sequence. At 0.1 seconds per character, 30 characters take about 3 seconds.
    for (size_t at = 0; at < narration.size();) {
        const size_t n = nextCharLength(narration, at);
        writerText.append(narration, at, n);
        at += n;
        if (ChatText) ChatText->assignText(writerText);
        co_await hv::wait::seconds(0.1f);
    }
    co_await hv::wait::until([this] { return isButtonClicked; });
    isButtonClicked = false;
}

void UIManager::BtnClicked() {
    isButtonClicked = true;
    world().log().info(logline::MessageButton);
    // Closing also stops the typing, so a click in the middle of the line ends the message at
    // once.
    SetActiveMessageText(false, "", "", isPlologueUI);
}

void UIManager::SetInMyTeamUI() {
    showObject(inmyTeamUI, true);
}

void UIManager::UserItemInfoDisplay(bool isactive) {
    showObject(userinfoUI, isactive);
}

void UIManager::Show_DropDown_UI() {
    if (!dropdown_build) return;
    hv::GameObject& menu = dropdown_build->gameObject();
    menu.setActive(!menu.activeSelf());
}

// Carries out the choice in the building menu: index 1 goes to the manager as Set_Building(1), and
// that entry is then disabled by its option value. The menu is reset and hidden afterwards, also
// when nothing was bought or the index was out of range.
void UIManager::Show_DropDown() {
    if (!dropdown_build) return;
    hv::Dropdown& menu = *dropdown_build;
    const int32_t index = menu.value();
    if (index != kBuildNothing && index >= 0 && static_cast<size_t>(index) < menu.options.size()) {
        if (auto gm = GameManager::instance(world())) gm->Set_Building(index);
        if (auto* options = menu.getComponent<DropDownController>())
            options->EnableOption(menu.options[static_cast<size_t>(index)], false);
    }
    // Back on the entry that buys nothing, so that choosing any other one is a change.
    menu.setValueWithoutNotify(kBuildNothing);
    menu.gameObject().setActive(false);
}

void UIManager::Show_Other_Info(bool isactive) {
    showObject(otherinfoUI, isactive);
    if (isactive) invoke("Show_Delay_Other_info", 2.0f);
}

void UIManager::Show_Delay_Other_info() {
    if (auto gm = GameManager::instance(world())) gm->Show_Other_Info();
}

void UIManager::DisplayStageMission(int32_t levelcount) {
    (void)levelcount;
}

// Shows a text over vr as a child of this object, placed in screen coordinates. Without a target
// nothing happens; without the template only a log line is written.
void UIManager::SetFloating(hv::GameObject* vr, const std::string& damage_text) {
    if (!vr) return;
    hv::World& w = world();
    hv::GameObject* tmpl =
        w.assets().templateExists(kFloatingTemplate) ? w.findTemplate(kFloatingTemplate) : nullptr;
    if (!tmpl) {
        w.log().info(logline::FloatingMissing);
        return;
    }
    const hv::Vec3 at = screenPointOf(vr->position());
    hv::GameObject* copy = w.instantiate(*tmpl, at, hv::Quat::identity(), &gameObject());
    if (!copy) return;
    // The fade hides the number after a second; the copy itself goes a little later.
    w.destroy(copy, 1.5f);
    // The effect's own label is preferred. A copy without that effect, or with no label set on it,
    // gets the words on the Text component found in it, if there is one.
    if (auto* sliding = copy->getComponentInChildren<SlidingTextEffect>(true);
        sliding && sliding->moving_text)
        sliding->moving_text->setText(damage_text);
    else if (auto* text = copy->getComponentInChildren<hv::Text>(true))
        text->setText(damage_text);
}

hv::Vec3 UIManager::screenPointOf(hv::Vec3 worldPosition) {
    // Looking for the active camera reads the whole scene. While the scene holds one follow camera,
    // the one found stays the active one for as long as it is shown and enabled.
    hv::FollowCamera* cam = screenCamera_.get();
    // A new search is made when the remembered camera is gone, hidden, disabled or being
    // destroyed, and on each call while the scene holds several, since another may have become the
    // active one.
    if (!cam || !cam->isActiveAndEnabled() || cam->gameObject().isDestroying() ||
        world().sceneCountOf(typeid(hv::FollowCamera)) != 1) {
        cam = hv::FollowCamera::active(world());
        screenCamera_ = cam;
    }
    if (!cam) return hv::worldToScreenPoint(world(), worldPosition);
    // Only the camera is remembered, not its view: position, rotation and field of view are read
    // anew, so the point follows a camera that moves or zooms.
    const hv::CameraView view{cam->gameObject().position(), cam->gameObject().rotation(), cam->fieldOfView()};
    return hv::projectToScreen(view, worldPosition);
}

void UIManager::FovSettingOfCamera() {
    if (followCam && fovCameraView) followCam->setFieldOfView(fovCameraView->value());
}

void UIManager::playRandomAfter(const std::vector<std::string>& clips, float delay) {
    if (clips.empty()) return;
    // The result is used as an index, so range has to leave out its upper bound: three clips give
    // 0, 1 or 2. The choice waits in selectedClip because the delayed call carries only a method
    // name and a delay.
    selectedClip = clips[static_cast<size_t>(world().random().range(0, static_cast<int32_t>(clips.size())))];
    invoke("AudioStart", delay);
}

void UIManager::Sound_Normal_Play() {
    playRandomAfter(punch_normal_Sound, 0.1f);
}
void UIManager::Sound_Power_Play() {
    playRandomAfter(power_Sound, 0.25f);
}
void UIManager::Sound_Pilsal_Play() {
    playRandomAfter(pilsal_Sound, 0.4f);
}

void UIManager::AudioStart() {
    if (audioSource) audioSource->playOneShot(selectedClip);
}

void UIManager::Btn_Clikced_Sound() {
    if (audioSource) audioSource->playOneShot(normal_Btn_Cliked_sound);
}

void UIManager::Closed_Clicked_Sound() {
    if (audioSource) audioSource->playOneShot(closed_Btn_Cliked_sound);
}

// This button handler and the four after it only forward to the manager; without a manager they do
// nothing.
void UIManager::Go_Home() {
    if (auto gm = GameManager::instance(world())) gm->ExitRoom(true);
}

void UIManager::Go_RakingView() {
    if (auto gm = GameManager::instance(world())) gm->Exit_with_Ranking();
}

void UIManager::Go_StoreView() {
    if (auto gm = GameManager::instance(world())) gm->Exit_with_Store();
}

void UIManager::Go_EventView() {
    if (auto gm = GameManager::instance(world())) gm->Exit_with_Event();
}

void UIManager::Go_Restart() {
    if (auto gm = GameManager::instance(world())) gm->Restart();
}

// Unlike Go_Restart, this bypasses the manager and loads the current scene again by its own name.
void UIManager::GameRestart() {
    world().loadScene(world().sceneName());
}

// The delayed calls above name their methods by string, so "AudioStart" and
// "Show_Delay_Other_info" must stay spelled here exactly as they are there.
void UIManager::reflect(hv::ClassBuilder<UIManager>& c) {
    c.field("other_Level_Text", &UIManager::other_Level_Text)
        .field("other_Heath_Text", &UIManager::other_Heath_Text)
        .field("other_Gold_Text", &UIManager::other_Gold_Text)
        .field("other_Win_Count_Text", &UIManager::other_Win_Count_Text)
        .field("other_Player_ChrName_Text", &UIManager::other_Player_ChrName_Text)
        .field("text_loosePenalty", &UIManager::text_loosePenalty)
        .field("punch_normal_Sound", &UIManager::punch_normal_Sound)
        .field("power_Sound", &UIManager::power_Sound)
        .field("pilsal_Sound", &UIManager::pilsal_Sound)
        .field("normal_Btn_Cliked_sound", &UIManager::normal_Btn_Cliked_sound)
        .field("closed_Btn_Cliked_sound", &UIManager::closed_Btn_Cliked_sound)
        .field("explosion_itemEffect_sound", &UIManager::explosion_itemEffect_sound)
        .field("game_over_Sound", &UIManager::game_over_Sound)
        .field("selectedClip", &UIManager::selectedClip)
        .field("isPlologueUI", &UIManager::isPlologueUI)
        .field("bloodScreen", &UIManager::bloodScreen)
        .field("AttackScreen", &UIManager::AttackScreen)
        .field("intermissionPanel", &UIManager::intermissionPanel)
        .field("kill_CountText", &UIManager::kill_CountText)
        .field("gold_Text", &UIManager::gold_Text)
        .field("myoungsung_Text", &UIManager::myoungsung_Text)
        .field("win_Text", &UIManager::win_Text)
        .field("level_Text", &UIManager::level_Text)
        .field("exp_Slider", &UIManager::exp_Slider)
        .field("expt_Text", &UIManager::expt_Text)
        .field("otherinfoUI", &UIManager::otherinfoUI)
        .field("gameoverUI", &UIManager::gameoverUI)
        .field("readyUI", &UIManager::readyUI)
        .field("startUI", &UIManager::startUI)
        .field("startUI_single", &UIManager::startUI_single)
        .field("winUI", &UIManager::winUI)
        .field("goUI", &UIManager::goUI)
        .field("winPOP", &UIManager::winPOP)
        .field("losePop", &UIManager::losePop)
        .field("levelupUI", &UIManager::levelupUI)
        .field("newLevel_Text", &UIManager::newLevel_Text)
        .field("player_outUI", &UIManager::player_outUI)
        .field("exitToHomeUI", &UIManager::exitToHomeUI)
        .field("missionUI", &UIManager::missionUI)
        .field("inmyTeamUI", &UIManager::inmyTeamUI)
        .field("messageTextUI", &UIManager::messageTextUI)
        .field("userinfoUI", &UIManager::userinfoUI)
        .field("fovCameraView", &UIManager::fovCameraView)
        .field("followCam", &UIManager::followCam)
        .field("centerSlider", &UIManager::centerSlider)
        .field("expt_Text_POP", &UIManager::expt_Text_POP)
        .field("win_Text_POP", &UIManager::win_Text_POP)
        .field("gold_Text_POP", &UIManager::gold_Text_POP)
        .field("myoungsung_Text_POP", &UIManager::myoungsung_Text_POP)
        .field("starts_POP", &UIManager::starts_POP)
        .field("expt_Text_POP_defeat", &UIManager::expt_Text_POP_defeat)
        .field("gold_Text_POP_defeat", &UIManager::gold_Text_POP_defeat)
        .field("strategyText", &UIManager::strategyText)
        .field("infromationText", &UIManager::infromationText)
        .field("mission_stageNo_DisplayText", &UIManager::mission_stageNo_DisplayText)
        .field("mission_stageTitle_DisplayText", &UIManager::mission_stageTitle_DisplayText)
        .field("mission_stageDetail_DisplayText", &UIManager::mission_stageDetail_DisplayText)
        .field("ChatText", &UIManager::ChatText)
        .field("CharacterName", &UIManager::CharacterName)
        .field("writerText", &UIManager::writerText)
        .field("isButtonClicked", &UIManager::isButtonClicked)
        .field("audioSource", &UIManager::audioSource)
        .field("restartBtn", &UIManager::restartBtn)
        .field("dropdown_build", &UIManager::dropdown_build)
        .field("button_D", &UIManager::button_D)
        .field("buildingTemplates_Enemy", &UIManager::buildingTemplates_Enemy)
        .field("buildingTemplates_Player", &UIManager::buildingTemplates_Player)
        .method("UpdateKill_CountText", &UIManager::UpdateKill_CountText)
        .method("UpdateGoldText", &UIManager::UpdateGoldText)
        .method("UpdateGemText", &UIManager::UpdateGemText)
        .method("winText", &UIManager::winText)
        .method("levelText", &UIManager::levelText)
        .method("UpdateExpText", &UIManager::UpdateExpText)
        .method("SetActiveLevelUpUI", &UIManager::SetActiveLevelUpUI)
        .method("SetActiveGameoverUI", &UIManager::SetActiveGameoverUI)
        .method("SetActiveExitToHome", &UIManager::SetActiveExitToHome)
        .method("SetActiveMission", &UIManager::SetActiveMission)
        .method("CloseMissionUI", &UIManager::CloseMissionUI)
        .method("SetActiveMessageText", &UIManager::SetActiveMessageText)
        .method("NormalChat", &UIManager::NormalChat)
        .method("BtnClicked", &UIManager::BtnClicked)
        .method("SetInMyTeamUI", &UIManager::SetInMyTeamUI)
        .method("UserItemInfoDisplay", &UIManager::UserItemInfoDisplay)
        .method("Show_DropDown_UI", &UIManager::Show_DropDown_UI)
        .method("Show_DropDown", &UIManager::Show_DropDown)
        .method("Show_Other_Info", &UIManager::Show_Other_Info)
        .method("Show_Delay_Other_info", &UIManager::Show_Delay_Other_info)
        .method("DisplayStageMission", &UIManager::DisplayStageMission)
        .method("FovSettingOfCamera", &UIManager::FovSettingOfCamera)
        .method("Sound_Normal_Play", &UIManager::Sound_Normal_Play)
        .method("Sound_Power_Play", &UIManager::Sound_Power_Play)
        .method("Sound_Pilsal_Play", &UIManager::Sound_Pilsal_Play)
        .method("AudioStart", &UIManager::AudioStart)
        .method("Btn_Clikced_Sound", &UIManager::Btn_Clikced_Sound)
        .method("Closed_Clicked_Sound", &UIManager::Closed_Clicked_Sound)
        .method("Go_Home", &UIManager::Go_Home)
        .method("Go_RakingView", &UIManager::Go_RakingView)
        .method("Go_StoreView", &UIManager::Go_StoreView)
        .method("Go_EventView", &UIManager::Go_EventView)
        .method("Go_Restart", &UIManager::Go_Restart)
        .method("GameRestart", &UIManager::GameRestart)
        .method("CenterHealthBar", &UIManager::CenterHealthBar);
}

}  // namespace game
