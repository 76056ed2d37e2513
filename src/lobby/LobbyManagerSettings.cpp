// The lobby controller's button sounds and its language choice: the code from the system language,
// the flag and name shown in the settings, and the language panel with its check marks.
#include <array>

#include "data/PrefKeys.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/services/Services.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

// Shared by the button sounds: without a player or with no clip set, the call is silent.
void playOnce(const hv::Ref<hv::AudioSource>& player, const std::string& clip) {
    if (player && !clip.empty()) player->playOneShot(clip);
}

}  // namespace

void LobbyManager::BTN_SOUND_Play() {
    playOnce(audioSource, btnClickedSound);
}

void LobbyManager::ChrBtn_SOUND_Play() {
    playOnce(audioSource, char_btnClickedSound);
}

void LobbyManager::Close_Btn_SOUND_Play() {
    playOnce(audioSource, closed_btnClickedSound);
}

void LobbyManager::Login_sucess_SOUND_Play() {
    playOnce(audioSource, login_Sucess_Sound);
}

// The position in the table is the language code, so "Korean" gives 3 and a name not listed, such
// as "German", gives 0. icon_flags, country_names and checkMarks are indexed by the same codes; a
// reordering here must be made there too.
int32_t LobbyManager::languageCodeFor(std::string_view systemLanguage) {
    // By code; only the plain "Chinese" selects 4, its simplified and traditional variants give 0.
    static constexpr std::array<std::string_view, kLanguageCount> kCodes = {
        "English",    "Dutch", "French",  "Korean",     "Chinese", "Japanese",
        "Portuguese", "Thai",  "Russian", "Vietnamese", "Arabic"};
    for (size_t i = 0; i < kCodes.size(); ++i)
        if (kCodes[i] == systemLanguage) return static_cast<int32_t>(i);
    return 0;
}

int32_t LobbyManager::storedLanguageCode() {
    const int32_t code = pref::Languagecode.read(world().prefs());
    // The value 11 passes, as it stands for no choice made. -1 or 12 is logged and returned as 11;
    // the stored value itself is not changed here.
    if (code < 0 || code > kNoLanguageChosen) {
        world().log().error("stored Languagecode " + std::to_string(code) +
                            " is not a language; the system "
                            "language is used");
        return kNoLanguageChosen;
    }
    return code;
}

void LobbyManager::Set_Language() {
    int32_t code = storedLanguageCode();
    // Without a choice the device's language decides. The resulting code is written back at the
    // end, so from then on it counts as the player's choice and a later change of the system
    // language has no effect.
    if (code == kNoLanguageChosen) code = languageCodeFor(world().systemLanguage());
    world().log().info("현재 언어는 " + std::to_string(code));
    const auto i = static_cast<size_t>(code);
    // The lists are filled outside this code and may be shorter than the table, so each is checked
    // by its own size; a missing entry leaves the old flag or name.
    if (select_flag_image && i < icon_flags.size()) select_flag_image->setSprite(icon_flags[i]);
    if (nameText && i < country_names.size()) nameText->setText(country_names[i]);
    pref::Languagecode.write(world().prefs(), code);
}

void LobbyManager::Show_Country_Select(bool isactive) {
    if (isactive) {
        if (flagsUI) flagsUI->setActive(true);
        const int32_t code = storedLanguageCode();
        // With no choice stored, the code 11 matches no check mark, so the panel opens with all of
        // them off.
        Show_Choice_Flag(code);
        world().log().info("현재 언어는 숫자 " + std::to_string(code));
        return;
    }
    if (flagsUI) flagsUI->setActive(false);
    // Runs before the code is read again below, because it replaces "no choice" with a real
    // language. Closing the panel without picking a flag thus still applies the system language.
    Set_Language();
    const auto code = static_cast<size_t>(storedLanguageCode());
    auto* services = hv::Services::of(world());
    if (!services || code >= country_names.size()) return;
    auto& localization = services->localization();
    // The localization service knows languages by the names in country_names, not by code. A name
    // it does not have leaves its current language unchanged.
    if (localization.hasLanguage(country_names[code])) localization.setCurrentLanguage(country_names[code]);
}

void LobbyManager::Show_Choice_Flag(int32_t num) {
    // Turns one mark on and the others off in a single pass, stopping at the shorter of the
    // language table and the list of marks.
    for (int32_t i = 0; i < kLanguageCount && static_cast<size_t>(i) < checkMarks.size(); ++i)
        if (checkMarks[i]) checkMarks[i]->setActive(i == num);
    // A flag button passes its own code; anything outside the table is no choice.
    pref::Languagecode.write(world().prefs(), num >= 0 && num < kLanguageCount ? num : kNoLanguageChosen);
}

}  // namespace game
