// A lockable hero's button in the lobby (tagged "HiddenButton", with the hero's Iteminfo): while the
// hero is locked only its lock button shows, which opens the unlock panel; once owned, only the
// hero's own button, which selects the hero.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class Button;
class GameObject;
class Image;
}  // namespace hv

namespace game {

class LobbyManager;

class Character_Select_Ctrl : public hv::Behaviour {
public:
    bool canSelect = false;
    hv::Ref<hv::Image> btnBg_Image;
    std::string default_Image;
    hv::Ref<hv::GameObject> lobbyManagerObj;
    hv::Ref<hv::Button> linked_Btn;
    hv::Ref<LobbyManager> lobbyManager;

    void awake() override;
    void start() override;

    // canSelect follows the hero's owned flag in the lobby's progress record.
    void CheckCanPlayerCharacter();
    void DisplayBtn();
    // The hero id on this button's Iteminfo (empty without one).
    std::string heroId() const;

    static void reflect(hv::ClassBuilder<Character_Select_Ctrl>& c);
};

}  // namespace game
