/*
 * Turns a hero's owned flag into which of two buttons can be used. CheckCanPlayerCharacter()
 * copies the flag into canSelect and DisplayBtn() applies canSelect to the buttons, so a change of
 * ownership shows only after both have run, in that order.
 */
#include "lobby/Character_Select_Ctrl.h"

#include "data/Iteminfo.h"
#include "lobby/LobbyManager.h"
#include "platform/core/GameObject.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "rules/HeroRoster.h"

namespace game {

void Character_Select_Ctrl::awake() {
    if (lobbyManagerObj) lobbyManager = lobbyManagerObj->getComponent<LobbyManager>();
}

void Character_Select_Ctrl::start() {
    btnBg_Image = getComponent<hv::Image>();
    if (btnBg_Image) default_Image = btnBg_Image->sprite();
    // Shows canSelect as it stands, without asking the progress record: false unless it was set
    // before.
    DisplayBtn();
}

std::string Character_Select_Ctrl::heroId() const {
    auto* info = getComponent<Iteminfo>();
    return info ? info->itemData.name : std::string();
}

void Character_Select_Ctrl::CheckCanPlayerCharacter() {
    const HeroInfo* hero = HeroRoster::find(heroId());
    // An unknown hero, one without an owned flag or a missing lobby controller leaves canSelect as
    // it was instead of clearing it.
    if (!hero || !hero->have || !lobbyManager) return;
    canSelect = lobbyManager->gameData.*(hero->have);
}

void Character_Select_Ctrl::DisplayBtn() {
    // Hiding the linked button is one-way: if canSelect turns false later, it is not brought back.
    if (canSelect && linked_Btn) {
        linked_Btn->setInteractable(false);
        linked_Btn->gameObject().setActive(false);
    }
    if (auto* own = getComponent<hv::Button>()) own->setInteractable(canSelect);
}

void Character_Select_Ctrl::reflect(hv::ClassBuilder<Character_Select_Ctrl>& c) {
    c.field("canSelect", &Character_Select_Ctrl::canSelect)
        .field("btnBg_Image", &Character_Select_Ctrl::btnBg_Image)
        .field("default_Image", &Character_Select_Ctrl::default_Image)
        .field("lobbyManagerObj", &Character_Select_Ctrl::lobbyManagerObj)
        .field("linked_Btn", &Character_Select_Ctrl::linked_Btn)
        .field("lobbyManager", &Character_Select_Ctrl::lobbyManager)
        .method("CheckCanPlayerCharacter", &Character_Select_Ctrl::CheckCanPlayerCharacter)
        .method("DisplayBtn", &Character_Select_Ctrl::DisplayBtn);
}

}  // namespace game
