// The stage panel of the lobby: the ten scenario stages drawn as cleared, next to play, or locked,
// and the start of a stage's battle scene.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class GameObject;
class Text;
}  // namespace hv

namespace game {

class LobbyManager;

class StageSelectCtrl : public hv::Behaviour {
public:
    int32_t stage_Count = 0;
    bool islocked = true;
    // When set, the next stage is also drawn as completed.
    bool isplayed = false;
    // Per stage, index 0 being stage 1: the completed look, the playable look and the lock cover.
    std::vector<hv::Ref<hv::GameObject>> stage_completes;
    std::vector<hv::Ref<hv::GameObject>> stage_default;
    std::vector<hv::Ref<hv::GameObject>> stage_lock;
    hv::Ref<hv::GameObject> lobbyMangObj;
    hv::Ref<LobbyManager> lobbyManager;
    hv::Ref<hv::Text> gold_Text;
    hv::Ref<hv::Text> myoungsung_Text;
    hv::Ref<hv::Text> kill_Count_Text;
    int32_t selectStage = 1;

    // Opening the panel draws the stages from the lobby's progress record.
    void onEnable() override;

    void Cal_Can_PlayStage(int32_t stage_Count);
    // Draws the buttons for `playedStage`, the next stage to play.
    void DisplayedStage(int32_t playedStage);
    void Start_Selected_StageScene(int32_t stage);
    void SceneStart();

    static void reflect(hv::ClassBuilder<StageSelectCtrl>& c);
};

}  // namespace game
