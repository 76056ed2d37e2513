/*
 * Shows or hides one how-to-play panel from a stored preference: start() reads the flag once, and
 * the two exposed methods close the panel, one of them clearing the flag first.
 */
#include "lobby/SpecialStageStartCtrl.h"

#include "data/PrefKeys.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

void SpecialStageStartCtrl::start() {
    if (start_HowToPlay) start_HowToPlay->setActive(pref::Special_Stage_Help.read(world().prefs()));
}

void SpecialStageStartCtrl::onDontWantHowToPlayView() {
    // CloseHTPView() on its own leaves the flag alone, so a view closed that way shows again at
    // the next start().
    pref::Special_Stage_Help.write(world().prefs(), false);
    CloseHTPView();
}

void SpecialStageStartCtrl::CloseHTPView() {
    if (start_HowToPlay) start_HowToPlay->setActive(false);
}

void SpecialStageStartCtrl::reflect(hv::ClassBuilder<SpecialStageStartCtrl>& c) {
    c.field("start_HowToPlay", &SpecialStageStartCtrl::start_HowToPlay)
        .method("onDontWantHowToPlayView", &SpecialStageStartCtrl::onDontWantHowToPlayView)
        .method("CloseHTPView", &SpecialStageStartCtrl::CloseHTPView);
}

}  // namespace game
