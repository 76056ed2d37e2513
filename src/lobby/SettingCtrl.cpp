/*
 * Keeps the settings widgets, the audio sources and the stored preferences in step. start loads
 * the stored values into the widgets and finds the audio sources; from then on update copies each
 * slider to its source and its preference on every call. The wager, notice and tutorial settings
 * are written only when their handlers are called. start has to run before update, since otherwise
 * the sliders' initial positions would overwrite the stored volumes.
 */
#include "lobby/SettingCtrl.h"

#include "data/PrefKeys.h"
#include "lobby/BgmCtrl.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Services.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace game {

// Used in both directions: Select_Bet_Money turns an option into a wager, and start searches the
// options for the one matching the stored wager.
int32_t SettingCtrl::wagerFor(int32_t option) {
    switch (option) {
        case 0:
            return 300;
        case 1:
            return 1000;
        case 2:
            return 5000;
        default:
            return 0;
    }
}

void SettingCtrl::onEnable() {
    if (lobbyManager) lobbyManager->Set_Language();
}

void SettingCtrl::start() {
    Display_UI();
    auto& prefs = world().prefs();
    // storedVolume guards against a damaged preference: 1.7 becomes 1, a negative value becomes 0
    // and a NaN becomes the preference's own fallback.
    backVol = storedVolume(pref::backVol.read(prefs), pref::backVol.fallback);
    sfxVol = storedVolume(pref::sfxVol.read(prefs), pref::sfxVol.fallback);
    // The widgets are set without notifying, so loading a value does not look like a change made
    // by the player.
    if (backVolume) backVolume->setValueWithoutNotify(backVol);
    if (sfxVolume) sfxVolume->setValueWithoutNotify(sfxVol);
    if (bgmCtrl) audioSource_bgm = bgmCtrl->getComponent<hv::AudioSource>();
    // The volume is taken from the slider and not from backVol, so the source starts with what the
    // slider actually holds.
    if (audioSource_bgm && backVolume) audioSource_bgm->setVolume(backVolume->value());
    if (lobbyManager) audioSource_sfx = lobbyManager->getComponent<hv::AudioSource>();
    if (audioSource_sfx && sfxVolume) audioSource_sfx->setVolume(sfxVolume->value());
    // The drop-down opens on the stored wager.
    const int32_t wager = pref::Bet_Money_Settings.read(prefs);
    // A stored 1000 selects option 1. A wager that matches no option leaves the drop-down as it
    // was. The bound of 3 must grow together with the cases in wagerFor.
    for (int32_t option = 0; option < 3; ++option)
        if (dropdown && wagerFor(option) == wager) dropdown->setValueWithoutNotify(option);
}

void SettingCtrl::update() {
    // The sliders are polled, so the preferences are rewritten even when nothing moved. A volume
    // preference changed elsewhere while its slider exists is overwritten on the next update.
    SoundSlider();
    SFXSlider();
}

void SettingCtrl::Display_UI() {
    auto& prefs = world().prefs();
    onOffToggle_notice = pref::OnNotice.read(prefs);
    onOffToggle = pref::OnTutorial.read(prefs);
    // On_Notice calls this method, so a notifying setter could lead back into that handler.
    if (toggle_notice) toggle_notice->setIsOnWithoutNotify(onOffToggle_notice);
    if (toggle_tutorial) toggle_tutorial->setIsOnWithoutNotify(onOffToggle);
}

void SettingCtrl::SoundSlider() {
    if (!backVolume) return;
    backVol = backVolume->value();
    if (audioSource_bgm) audioSource_bgm->setVolume(backVol);
    pref::backVol.write(world().prefs(), backVol);
}

void SettingCtrl::SFXSlider() {
    if (!sfxVolume) return;
    sfxVol = sfxVolume->value();
    if (audioSource_sfx) audioSource_sfx->setVolume(sfxVol);
    pref::sfxVol.write(world().prefs(), sfxVol);
}

void SettingCtrl::Select_Bet_Money(int32_t /*index*/) {
    auto& prefs = world().prefs();
    // The index argument is ignored in favour of the drop-down's current value. Without a
    // drop-down, -1 falls to the default case and the wager is 0.
    const int32_t wager = wagerFor(dropdown ? dropdown->value() : -1);
    world().log().info(std::to_string(wager));
    prefs.setInt(pref::key::Bet_Money, wager);
    world().log().info(std::to_string(pref::Bet_Money_Settings.read(prefs)));
}

void SettingCtrl::On_Notice(bool isactive) {
    // Written before Display_UI, which reads the preference back; the other order would put the
    // old state on the toggle.
    pref::OnNotice.write(world().prefs(), isactive);
    if (isactive) Display_UI();
}

void SettingCtrl::Off_Tutorial(bool /*isactive*/) {
    auto& prefs = world().prefs();
    // Despite the method's name this handles both directions: the state comes from the toggle and
    // not from the argument, and a missing toggle counts as off.
    const bool on = toggle_tutorial && toggle_tutorial->isOn();
    onOffToggle = on;
    world().log().info(on ? "듀토리얼 보기" : "듀토리얼 끄기 클릭");
    pref::OnTutorial.write(prefs, on);
    // The special stage help follows the tutorial switch, so turning the tutorial back on also
    // brings that help back.
    pref::Special_Stage_Help.write(prefs, on);
}

void SettingCtrl::URLtoYOUTube() {
    auto* services = hv::Services::of(world());
    if (!services) return;
    const std::string_view language = lobbyLanguage(world());
    // The language names are compared exactly, including case, so any other spelling or language
    // keeps this default.
    std::string_view url = lobbysettings::kHelpVideoOther;
    if (language == "Korean")
        url = lobbysettings::kHelpVideoKorean;
    else if (language == "Chinese")
        url = lobbysettings::kHelpVideoChinese;
    else if (language == "Japanese")
        url = lobbysettings::kHelpVideoJapanese;
    // A link that fails to open is only logged; the player sees no message from here.
    if (!services->browser().open(url)) world().log().warning("could not open " + std::string(url));
}

// The strings repeat the member names and are not checked by the compiler, so renaming a member
// means updating its string by hand if the two are to agree.
void SettingCtrl::reflect(hv::ClassBuilder<SettingCtrl>& c) {
    c.field("dropdown", &SettingCtrl::dropdown)
        .field("toggle_notice", &SettingCtrl::toggle_notice)
        .field("toggle_tutorial", &SettingCtrl::toggle_tutorial)
        .field("onOffToggle", &SettingCtrl::onOffToggle)
        .field("onOffToggle_notice", &SettingCtrl::onOffToggle_notice)
        .field("lobbyManager", &SettingCtrl::lobbyManager)
        .field("bgmCtrl", &SettingCtrl::bgmCtrl)
        .field("audioSource_bgm", &SettingCtrl::audioSource_bgm)
        .field("audioSource_sfx", &SettingCtrl::audioSource_sfx)
        .field("backVol", &SettingCtrl::backVol)
        .field("sfxVol", &SettingCtrl::sfxVol)
        .field("backVolume", &SettingCtrl::backVolume)
        .field("sfxVolume", &SettingCtrl::sfxVolume)
        .method("Display_UI", &SettingCtrl::Display_UI)
        .method("SoundSlider", &SettingCtrl::SoundSlider)
        .method("SFXSlider", &SettingCtrl::SFXSlider)
        .method("Select_Bet_Money", &SettingCtrl::Select_Bet_Money)
        .method("On_Notice", &SettingCtrl::On_Notice)
        .method("Off_Tutorial", &SettingCtrl::Off_Tutorial)
        .method("URLtoYOUTube", &SettingCtrl::URLtoYOUTube);
}

}  // namespace game
