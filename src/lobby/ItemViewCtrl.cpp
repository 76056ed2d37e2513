/*
 * Applies the progress record's owned flags to the shop's buttons when the object is enabled, then
 * saves and reloads that record when it is disabled. The record belongs to the lobby controller,
 * which onEnable() looks up and onDisable() uses again.
 */
#include "lobby/ItemViewCtrl.h"

#include "lobby/LobbyManager.h"
#include "lobby/ShopItems.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Button.h"

namespace game {

void ItemViewCtrl::onEnable() {
    if (lobbyManagerObj) lobbyManager = lobbyManagerObj->getComponent<LobbyManager>();
    if (!lobbyManager) return;
    const hv::Ref<hv::Button>* buttons[] = {&btn1, &btn2, &btn3,  &btn4,  &btn5,  &btn6, &btn7,
                                            &btn8, &btn9, &btn10, &btn11, &btn12, &btn13};
    // Button i stands for kShopItems[i], so the array must keep the table's order; the assertion
    // notices a different length but not a different order.
    static_assert(std::size(buttons) == kShopItems.size());
    const GameData& data = lobbyManager->gameData;
    for (size_t i = 0; i < kShopItems.size(); ++i)
        if (data.*(kShopItems[i].flag) && *buttons[i]) (*buttons[i])->setInteractable(false);
}

void ItemViewCtrl::onDisable() {
    if (!lobbyManager) return;
    // Saving comes first, since loading replaces the record in memory and would drop changes not
    // yet written.
    lobbyManager->SavePlayerData();
    lobbyManager->LoadGameData();
}

void ItemViewCtrl::reflect(hv::ClassBuilder<ItemViewCtrl>& c) {
    c.field("btn1", &ItemViewCtrl::btn1)
        .field("btn2", &ItemViewCtrl::btn2)
        .field("btn3", &ItemViewCtrl::btn3)
        .field("btn4", &ItemViewCtrl::btn4)
        .field("btn5", &ItemViewCtrl::btn5)
        .field("btn6", &ItemViewCtrl::btn6)
        .field("btn7", &ItemViewCtrl::btn7)
        .field("btn8", &ItemViewCtrl::btn8)
        .field("btn9", &ItemViewCtrl::btn9)
        .field("btn10", &ItemViewCtrl::btn10)
        .field("btn11", &ItemViewCtrl::btn11)
        .field("btn12", &ItemViewCtrl::btn12)
        .field("btn13", &ItemViewCtrl::btn13)
        .field("lobbyManagerObj", &ItemViewCtrl::lobbyManagerObj)
        .field("lobbyManager", &ItemViewCtrl::lobbyManager);
}

}  // namespace game
