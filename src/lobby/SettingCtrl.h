// The lobby's settings panel: music and sound-effect volumes, the online wager, the notice and
// tutorial switches and the help-video link. Every value is a stored preference, so the battle
// reads the same.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class AudioSource;
class Dropdown;
class Slider;
class Toggle;
}  // namespace hv

namespace game {

class BgmCtrl;
class LobbyManager;

class SettingCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Dropdown> dropdown;
    hv::Ref<hv::Toggle> toggle_notice;
    hv::Ref<hv::Toggle> toggle_tutorial;
    bool onOffToggle = false;
    bool onOffToggle_notice = false;
    hv::Ref<LobbyManager> lobbyManager;
    hv::Ref<BgmCtrl> bgmCtrl;
    hv::Ref<hv::AudioSource> audioSource_bgm;
    hv::Ref<hv::AudioSource> audioSource_sfx;
    float backVol = 0.3f;
    float sfxVol = 1;
    hv::Ref<hv::Slider> backVolume;
    hv::Ref<hv::Slider> sfxVolume;

    // The wager of an online battle for each option of the drop-down; 0 for any other value.
    static int32_t wagerFor(int32_t option);

    void onEnable() override;
    void start() override;
    void update() override;

    void Display_UI();
    void SoundSlider();
    void SFXSlider();
    void Select_Bet_Money(int32_t index);
    void On_Notice(bool isactive);
    void Off_Tutorial(bool isactive);
    void URLtoYOUTube();

    static void reflect(hv::ClassBuilder<SettingCtrl>& c);
};

}  // namespace game
