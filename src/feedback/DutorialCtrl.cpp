/*
 * Runs the tutorial as two kinds of coroutine: TutorialStart walks through the steps, and each
 * step starts a NormalChat that types its text into writerText. They share tutorialStep, which
 * AddCount raises to release the walk and which NormalChat reads for the step label. Disabling the
 * panel stops them all, and enabling it starts afresh.
 */
#include "feedback/DutorialCtrl.h"

#include "data/PrefKeys.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Graphemes.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"

namespace game {

void DutorialCtrl::onEnable() {
    hv::World& w = world();
    tutorialStep = 0;
    onOffToggle = !pref::OnTutorial.read(w.prefs());
    // Set before the routine starts, because both the waits and the label read it.
    if (w.find(object::GameManager)) tutorialStep = kBattleStart;
    startCoroutine(TutorialStart());
}

void DutorialCtrl::onDisable() {
    // Step 1 does not clear the line itself, so a reopened panel relies on this.
    writerText.clear();
    stopAllCoroutines();
    typing_ = {};
}

void DutorialCtrl::ClosedView() {
    gameObject().setActive(false);
}

// The stored preference decides the direction, not the argument.
void DutorialCtrl::Off_Tutorial(bool) {
    hv::World& w = world();
    if (pref::OnTutorial.read(w.prefs())) {
        onOffToggle = false;
        pref::OnTutorial.write(w.prefs(), false);
        w.log().info("다시보지 않기 클릭");
    } else {
        onOffToggle = true;
        pref::OnTutorial.write(w.prefs(), true);
        w.log().info("다시보지 않기 해제");
    }
}

hv::Routine DutorialCtrl::TutorialStart() {
    for (int32_t k = 1; k <= tutorial::kSteps; ++k) {
        Step(k);
        // Step k waits until tutorialStep reaches k. Starting from 5, the conditions of steps 1 to
        // 5 already hold and step 6 waits for the next AddCount.
        co_await hv::wait::Until{[this, k] { return tutorialStep >= k; }};
    }
}

void DutorialCtrl::Step(int32_t k) {
    const std::string text = tutorial::stepText(k, world().systemLanguage());
    // The previous step's typing may still be running, and both would append to the same
    // writerText. Slots count from 0, so step 7 stops slot 5 and fills slot 6. k must lie between
    // 1 and kSteps.
    if (k >= 2) {
        writerText.clear();
        stopCoroutine(typing_[static_cast<size_t>(k - 2)]);
    }
    typing_[static_cast<size_t>(k - 1)] = startCoroutine(NormalChat(text));
}

// The narration is taken by value so that the routine owns the text its character views point into
// across the waits.
hv::Routine DutorialCtrl::NormalChat(std::string narration) {
    if (btnImage) btnImage->setActive(false);
    // Widened to 64 bits so the + 1 cannot overflow; a step of 5 shows "6/11".
    if (stepCount_Text) stepCount_Text->setText(std::to_string(int64_t{tutorialStep} + 1) + "/11");
    // At 10 the label reads 11/11, the last step, so the button stays hidden.
    if (btnImage && tutorialStep != 10) btnImage->setActive(true);
    // One user-perceived character per frame, so a mark never shows apart from its letter. The
    // line grows into memory made once for the whole of it.
    writerText.reserve(writerText.size() + narration.size());
    for (std::string_view character : hv::graphemes(narration)) {
        writerText += character;
        if (content_Text) content_Text->assignText(writerText);
        co_await hv::wait::Seconds{0.001f};
    }
}

void DutorialCtrl::reflect(hv::ClassBuilder<DutorialCtrl>& c) {
    c.field("tutorialStep", &DutorialCtrl::tutorialStep)
        .field("stepCount_Text", &DutorialCtrl::stepCount_Text)
        .field("content_Text", &DutorialCtrl::content_Text)
        .field("btnImage", &DutorialCtrl::btnImage)
        .field("writerText", &DutorialCtrl::writerText)
        .field("onOffToggle", &DutorialCtrl::onOffToggle)
        .method("AddCount", &DutorialCtrl::AddCount)
        .method("ClosedView", &DutorialCtrl::ClosedView)
        .method("Off_Tutorial", &DutorialCtrl::Off_Tutorial)
        .method("TutorialStart", &DutorialCtrl::TutorialStart)
        .method("Step1", &DutorialCtrl::Step1)
        .method("Step2", &DutorialCtrl::Step2)
        .method("Step3", &DutorialCtrl::Step3)
        .method("Step4", &DutorialCtrl::Step4)
        .method("Step5", &DutorialCtrl::Step5)
        .method("Step6", &DutorialCtrl::Step6)
        .method("Step7", &DutorialCtrl::Step7)
        .method("Step8", &DutorialCtrl::Step8)
        .method("Step9", &DutorialCtrl::Step9)
        .method("Step10", &DutorialCtrl::Step10)
        .method("Step11", &DutorialCtrl::Step11)
        .method("NormalChat", &DutorialCtrl::NormalChat);
}

}  // namespace game
