#include "battle/UIManager.h"

#include <array>
#include <string_view>
#include <typeinfo>

#include "battle/BattleText.h"
#include "battle/DropDownController.h"
#include "battle/GameManager.h"
#include "battle/MyInfoViewCtrl.h"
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
#include "rules/Languages.h"

namespace game {

namespace {

struct StoryLine {
    int32_t stage;
    std::string_view language;
    std::string_view speaker;
    std::string_view text;
};

// The story message typed when a stage's mission panel closes.
constexpr std::array<StoryLine, 40> kStory = {{
    {1, language::Korean, "주인공",
     "자 이제 시작이다. \n\r 아군을 모으자 \r\n 대장이라는 황건적쯤은 가소롭지!"},
    {2, language::Korean, "동탁",
     "가소롭군. \n\r 너는 아직 나의 상대가 되질 않는다. \r\n 나의 부하들 부터 이기고 와라!"},
    {3, language::Korean, "주인공",
     "조조의 부하 전위와 허저는 맹장이다. \n\r 우선 참모 서서를 우리편으로 만들자. \r\n 서서는 마술사로 "
     "마법을 사용할 수 있다. "},
    {4, language::Korean, "주인공",
     "최고의 마술사 제갈량을 얻으면 천하를 얻는다 하였다. \n\r 이번 스테이지부터 치료병을 사용할 수 있다. "
     "\r\n 치료병은 근처 아군의 체력을 회복시켜준다."},
    {5, language::Korean, "주인공",
     "큰일이다 적들에게 포위되었다. \n\r 죽기 살기로 적을 전멸 시키도록 한다! \r\n "},
    {6, language::Korean, "주인공", "손권이 저기에 있다. \n\r 손권을 물리치고 형주를 점령하자. \r\n "},
    {7, language::Korean, "주인공", "조조! 드디어 오늘이 네 제삿날이다. \r\n 순유의 마술을 조심하도록 하자!"},
    {8, language::Korean, "주인공",
     "사마의! 조조 보다 더한 적이 있었다니... \n\r 적의 공격때문에 뭉쳐다니는 것은 위험하다!!\r\n "},
    {9, language::Korean, "주인공",
     "제군들 드디어 동탁을 무찌를 기회가 왔다. \n\r 천하통일이 멀지 않았다! \r\n "},
    {10, language::Korean, "주인공", "이제 마지막이다.. \n\r 전쟁에 마침표를 찍을 시간이다! \r\n "},
    {1, language::Japanese, "主人公", "「さあ始まりだ。味方を集めよう。隊長という黄巾賊ごろは可塑高騰！"},
    {2, language::Japanese, "董卓",
     "可塑ロプグン。君はまだ私の対戦相手がドゥェジルない。私の部下たちから勝ち来い！"},
    {3, language::Japanese, "主人公",
     "曹操の負荷典韋と許私盲腸ある。まず参謀徐庶を味方にしよう。徐庶は魔術師で魔法を使用することができる。"},
    {4, language::Japanese, "主人公",
     "最高の魔術師諸葛亮を得れば天下を得るた。今回のステージからの治療病気を使用することができる。治療病気は"
     "近くの味方の体力を回復させてくれる。"},
    {5, language::Japanese, "主人公", "大変だ。敵に包囲された。必死に敵を全滅させるようにする！"},
    {6, language::Japanese, "主人公", "孫權がそこにある。孫權を破っ荊州を占領しよう。"},
    {7, language::Japanese, "主人公", "曹操！いよいよ今日があなたの命日である。荀攸の魔法を注意しよう！"},
    {8, language::Japanese, "主人公",
     "司馬懿！曹操より加えたことがあったなんて...敵の攻撃のために団結して通うことは危険である！"},
    {9, language::Japanese, "主人公", "若い衆いよいよ董卓を倒すチャンスが来た。天下統一が遠くない！"},
    {10, language::Japanese, "主人公", "もう最後だ。戦争にピリオドを打つ時間である！"},
    {1, language::Chinese, "英雄", "让我们开始吧。收集盟友。围绕着黄色头巾叛乱的船长，可塑性飞涨！"},
    {2, language::Chinese, "董卓", "增塑剂。你对我来说还没有对手。从我的下属中获胜！"},
    {3, language::Chinese, "英雄",
     "曹操典韦和菏泽的下属是盲肠。首先，让我们的员工徐庶站在我们这边。徐庶是可以使用魔法的魔术师。"},
    {4, language::Chinese, "英雄",
     "有人说，如果您找到最好的魔术师诸葛亮，您将获得世界。此阶段可以使用治疗瓶。治疗者可以恢复附近盟友的生命"
     "。"},
    {5, language::Chinese, "英雄", "这个很难（硬。被敌人包围。拼命消灭敌人！"},
    {6, language::Chinese, "英雄", "孙权在那里。让我们击败孙权，接管酷刑股份。"},
    {7, language::Chinese, "英雄", "曹操！最后，今天是您的仪式。让我们注意荀攸的魔力吧！"},
    {8, language::Chinese, "英雄", "司马懿！聚集的敌人多于曹操...是很危险的，因为敌人的袭击而聚集在一起！！"},
    {9, language::Chinese, "英雄", "年轻人终于有机会击败董卓。世界的统一距离不远！"},
    {10, language::Chinese, "英雄", "这是最后一次。现在是时候进行一场战争了！"},
    {1, language::English, "Player",
     "let's start. Collect allies. The captain who rebelled around the yellow turban, his plasticity "
     "skyrocketed!"},
    {2, language::English, "Dong Tak", "Plasticizer. You have no rivals for me. Win from my subordinates!"},
    {3, language::English, "Player",
     "CaoCao's JunWei and Heojeo subordinates are cecum. First of all, let our employee SuSu stand on our "
     "side. SuSu is a magician who can use magic."},
    {4, language::English, "Player",
     "Some people say that if you find the best magician JegalRyang, you will get the world. The treatment "
     "bottle can be used at this stage. The healer can restore the lives of nearby allies."},
    {5, language::English, "Player",
     "This is difficult (hard. Surrounded by the enemy. Desperately destroy the enemy!"},
    {6, language::English, "Player",
     "Son Guan is there. Let us defeat Sun Quan and take over the torture stake."},
    {7, language::English, "Player",
     "Cao Cao! Finally, today is your ceremony. Let us pay attention to the magic of SunYu!"},
    {8, language::English, "Player",
     "Sama Yi! There are more enemies gathered than Cao Cao...it is very dangerous, because the enemy is "
     "attacked to gather together! !"},
    {9, language::English, "Player",
     "You guys have a chance to defeat Dong Tak at last. The unification of the world is not far away!"},
    {10, language::English, "Player", "this is the last time. It's time for a war!"},
}};

const StoryLine* storyLine(int32_t stage, std::string_view language) {
    for (const StoryLine& line : kStory)
        if (line.stage == stage && line.language == language) return &line;
    return nullptr;
}

// Korean, Japanese and Chinese have lines of their own; any other language reads the English ones.
std::string_view storyLanguage(std::string_view current) {
    return language::textLanguage(current);
}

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
    const auto lead = static_cast<unsigned char>(s[at]);
    size_t n = 1;
    if (lead >= 0xF0)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    return std::min(n, s.size() - at);
}

}  // namespace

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

hv::Routine UIManager::CenterHealthBar() {
    std::vector<hv::GameObject*> centers;
    while (true) {
        auto gm = GameManager::instance(world());
        if (gm && gm->isGameOver()) co_return;
        centers.clear();
        world().findAllWithTag(tag::Center, centers);
        if (centers.size() >= 2 && centerSlider) {
            for (hv::GameObject* center : centers) {
                if (center->layer() != layer::Player) continue;
                if (auto* bar = center->getComponentInChildren<hv::Slider>()) {
                    centerSlider->gameObject().setActive(true);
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
    if (!active || !audioSource) return;
    audioSource->stop();
    audioSource->playOneShot(game_over_Sound);
}

void UIManager::SetActiveExitToHome(bool active) {
    showObject(exitToHomeUI, active);
}

void UIManager::SetActiveMission(bool active, std::string characterName, std::string Descript,
                                 bool isPrologue) {
    showObject(missionUI, active);
    if (active) return;
    isPlologueUI = isPrologue;
    SetActiveMessageText(true, std::move(characterName), std::move(Descript), isPrologue);
}

void UIManager::CloseMissionUI() {
    SetActiveMission(false, "", "", true);
}

void UIManager::SetActiveMessageText(bool active, std::string characterName, std::string Descript,
                                     bool isPrologue) {
    if (auto gm = GameManager::instance(world())) gm->PartialPause();
    showObject(messageTextUI, active);
    if (!isPrologue) {
        if (active) {
            stopCoroutine(messageRoutine);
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
        if (const StoryLine* line = storyLine(stage, storyLanguage(currentLanguage(world())))) {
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
        if (auto* boss = world().find(kDongTakBoss)) boss->setActive(false);
    }
    stopCoroutine(messageRoutine);
    isPlologueUI = false;
}

hv::Routine UIManager::NormalChat(std::string narrator, std::string narration) {
    if (CharacterName) CharacterName->setText(narrator);
    writerText.clear();
    for (size_t at = 0; at < narration.size();) {
        const size_t n = nextCharLength(narration, at);
        writerText.append(narration, at, n);
        at += n;
        if (ChatText) ChatText->setText(writerText);
        co_await hv::wait::seconds(0.1f);
    }
    co_await hv::wait::until([this] { return isButtonClicked; });
    isButtonClicked = false;
}

void UIManager::BtnClicked() {
    isButtonClicked = true;
    world().log().info(logline::MessageButton);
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
    if (!cam || !cam->isActiveAndEnabled() || cam->gameObject().isDestroying() ||
        world().sceneCountOf(typeid(hv::FollowCamera)) != 1) {
        cam = hv::FollowCamera::active(world());
        screenCamera_ = cam;
    }
    if (!cam) return hv::worldToScreenPoint(world(), worldPosition);
    const hv::CameraView view{cam->gameObject().position(), cam->gameObject().rotation(), cam->fieldOfView()};
    return hv::projectToScreen(view, worldPosition);
}

void UIManager::FovSettingOfCamera() {
    if (followCam && fovCameraView) followCam->setFieldOfView(fovCameraView->value());
}

void UIManager::playRandomAfter(const std::vector<std::string>& clips, float delay) {
    if (clips.empty()) return;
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

void UIManager::GameRestart() {
    world().loadScene(world().sceneName());
}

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
