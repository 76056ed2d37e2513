// The tutorial panel, in the lobby and in the battle screen: a narrator explains the game in eleven
// steps, each typed out one character per frame; "next" moves on, the close button hides the panel,
// and the don't-show-again toggle switches the tutorial off for good. In a battle it starts at the
// first step about the battle.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "feedback/TutorialTexts.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class GameObject;
class Text;
}  // namespace hv

namespace game {

class DutorialCtrl : public hv::Behaviour {
public:
    // Where a panel placed in a battle screen starts counting: step 6 is the first to wait.
    static constexpr int32_t kBattleStart = 5;

    int32_t tutorialStep = 0;
    hv::Ref<hv::Text> stepCount_Text;
    hv::Ref<hv::Text> content_Text;
    hv::Ref<hv::GameObject> btnImage;
    std::string writerText;
    bool onOffToggle = false;

    void onEnable() override;
    void onDisable() override;

    void AddCount() { ++tutorialStep; }
    void ClosedView();
    void Off_Tutorial(bool isactive);
    hv::Routine TutorialStart();
    void Step1() { Step(1); }
    void Step2() { Step(2); }
    void Step3() { Step(3); }
    void Step4() { Step(4); }
    void Step5() { Step(5); }
    void Step6() { Step(6); }
    void Step7() { Step(7); }
    void Step8() { Step(8); }
    void Step9() { Step(9); }
    void Step10() { Step(10); }
    void Step11() { Step(11); }
    hv::Routine NormalChat(std::string narration);

    static void reflect(hv::ClassBuilder<DutorialCtrl>& c);

private:
    void Step(int32_t k);

    // The typing routine each step started, so the next step can stop it.
    std::array<hv::RoutineHandle, tutorial::kSteps> typing_{};
};

}  // namespace game
