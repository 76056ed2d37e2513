/*
 * Turns the lobby's count of cleared stages into button looks, then starts a chosen stage after a
 * delay. onEnable() takes the count and the three label texts from LobbyManager and passes count
 * plus one to DisplayedStage(). Start_Selected_StageScene() writes the choice to the preferences
 * and to selectStage, and SceneStart() reads selectStage when the delay ends, saves the player and
 * loads the scene.
 */
#include "lobby/StageSelectCtrl.h"

#include <algorithm>

#include "data/PrefKeys.h"
#include "lobby/LobbyManager.h"
#include "platform/core/Saturating.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"

namespace game {

namespace {

void setShown(const std::vector<hv::Ref<hv::GameObject>>& looks, int64_t index, bool shown) {
    if (index < 0 || index >= static_cast<int64_t>(looks.size())) return;
    if (const auto& o = looks[static_cast<size_t>(index)]) o->setActive(shown);
}

void copyText(const hv::Ref<hv::Text>& to, const hv::Ref<hv::Text>& from) {
    if (to && from) to->setText(from->text());
}

// The next stage after `cleared`; the count comes from the save file, so it is held in range.
int32_t nextStage(int32_t cleared) {
    return hv::sat::add(cleared, 1);
}

}  // namespace

void StageSelectCtrl::onEnable() {
    // This tests the count left from before, not the one read from gameData below, so the order of
    // these lines matters.
    if (stage_Count == 1) islocked = false;
    if (lobbyMangObj) lobbyManager = lobbyMangObj->getComponent<LobbyManager>();
    if (!lobbyManager) return;
    stage_Count = lobbyManager->gameData.clearedStageCount;
    DisplayedStage(nextStage(stage_Count));
    copyText(gold_Text, lobbyManager->gold_Text);
    copyText(myoungsung_Text, lobbyManager->myoungsung_Text);
    copyText(kill_Count_Text, lobbyManager->kill_Count_Text);
}

void StageSelectCtrl::Cal_Can_PlayStage(int32_t count) {
    DisplayedStage(nextStage(count));
}

void StageSelectCtrl::DisplayedStage(int32_t playedStage) {
    // Zero or a negative number leaves every look as it was.
    if (playedStage <= 0) return;
    // Only the indices the panel has buttons for are visited, however many stages were cleared.
    const size_t buttons = std::max({stage_completes.size(), stage_default.size(), stage_lock.size()});
    const int64_t p = playedStage;
    const int64_t last = std::min<int64_t>(p, static_cast<int64_t>(buttons));
    // With playedStage 3 and ten buttons, last is 3: indices 0 and 1 end as completed, index 2
    // gets the playable look unless isplayed is set, and locks 0 to 2 are hidden. Indices 3 to 9
    // keep the look they had. With playedStage 11, last is 10 and all ten are drawn completed.
    for (int64_t j = 0; j <= std::min(p - 2, last - 1); ++j)
        setShown(stage_default, j, true);
    for (int64_t j = 0; j < last; ++j) {
        if (isplayed || j < p - 1) {
            setShown(stage_default, j, false);
            setShown(stage_completes, j, true);
        } else {
            setShown(stage_default, j, true);
        }
    }
    for (int64_t j = 0; j < last; ++j)
        setShown(stage_lock, j, false);
}

void StageSelectCtrl::Start_Selected_StageScene(int32_t stage) {
    auto& prefs = world().prefs();
    pref::IsSinglePlay.write(prefs, true);
    if (lobbyManager && lobbyManager->loadingBar) lobbyManager->loadingBar->gameObject().setActive(true);
    // The delayed call carries no argument, so the stage waits in this field; a second choice
    // within the three seconds replaces it.
    selectStage = stage;
    pref::PlayingStageNo.write(prefs, stage);
    if (lobbyManager) {
        pref::nowLevel.write(prefs, lobbyManager->level_Count);
        pref::nowExp.write(prefs, lobbyManager->exp_Count);
    }
    invoke("SceneStart", 3.0f);
}

void StageSelectCtrl::SceneStart() {
    // The save comes before the scene change, while the lobby's manager is still at hand.
    if (lobbyManager) lobbyManager->SavePlayerData();
    world().loadScene(scene::stage(selectStage));
}

void StageSelectCtrl::reflect(hv::ClassBuilder<StageSelectCtrl>& c) {
    c.field("stage_Count", &StageSelectCtrl::stage_Count)
        .field("islocked", &StageSelectCtrl::islocked)
        .field("isplayed", &StageSelectCtrl::isplayed)
        .field("stage_completes", &StageSelectCtrl::stage_completes)
        .field("stage_default", &StageSelectCtrl::stage_default)
        .field("stage_lock", &StageSelectCtrl::stage_lock)
        .field("lobbyMangObj", &StageSelectCtrl::lobbyMangObj)
        .field("lobbyManager", &StageSelectCtrl::lobbyManager)
        .field("gold_Text", &StageSelectCtrl::gold_Text)
        .field("myoungsung_Text", &StageSelectCtrl::myoungsung_Text)
        .field("kill_Count_Text", &StageSelectCtrl::kill_Count_Text)
        .field("selectStage", &StageSelectCtrl::selectStage)
        .method("Cal_Can_PlayStage", &StageSelectCtrl::Cal_Can_PlayStage)
        .method("DisplayedStage", &StageSelectCtrl::DisplayedStage)
        .method("Start_Selected_StageScene", &StageSelectCtrl::Start_Selected_StageScene)
        .method("SceneStart", &StageSelectCtrl::SceneStart);
}

}  // namespace game
