// The lobby's music player: at start its sound player takes the stored music volume.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class AudioSource;
}

namespace game {

class BgmCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::AudioSource> audioSource;
    float backVol = 0.3f;

    void start() override;

    static void reflect(hv::ClassBuilder<BgmCtrl>& c);
};

}  // namespace game
