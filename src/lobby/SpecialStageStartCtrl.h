// The special stage's panel: its how-to-play view shows when the panel first opens, until the player
// asks not to see it again (the settings' tutorial switch brings it back).
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class GameObject;
}

namespace game {

class SpecialStageStartCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> start_HowToPlay;

    void start() override;
    void onDontWantHowToPlayView();
    void CloseHTPView();

    static void reflect(hv::ClassBuilder<SpecialStageStartCtrl>& c);
};

}  // namespace game
