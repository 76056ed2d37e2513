// The item shop's controller, on "Popup_ShopSoulGem": when the shop opens, the buttons of owned
// items stop taking presses; when it closes (or gives way to the congratulation), the progress record
// is saved and read back.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class Button;
class GameObject;
}  // namespace hv

namespace game {

class LobbyManager;

class ItemViewCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Button> btn1;
    hv::Ref<hv::Button> btn2;
    hv::Ref<hv::Button> btn3;
    hv::Ref<hv::Button> btn4;
    hv::Ref<hv::Button> btn5;
    hv::Ref<hv::Button> btn6;
    hv::Ref<hv::Button> btn7;
    hv::Ref<hv::Button> btn8;
    hv::Ref<hv::Button> btn9;
    hv::Ref<hv::Button> btn10;
    hv::Ref<hv::Button> btn11;
    hv::Ref<hv::Button> btn12;
    hv::Ref<hv::Button> btn13;
    hv::Ref<hv::GameObject> lobbyManagerObj;
    hv::Ref<LobbyManager> lobbyManager;

    // Never makes a button interactable again: an owned item stays owned.
    void onEnable() override;
    void onDisable() override;

    static void reflect(hv::ClassBuilder<ItemViewCtrl>& c);
};

}  // namespace game
