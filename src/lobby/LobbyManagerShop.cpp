// The lobby controller's item shop: choosing an item, checking its price against the gold or gems,
// completing the purchase, the item flags, the gold and gem arithmetic and the description view.
#include <algorithm>
#include <limits>

#include "data/Iteminfo.h"
#include "lobby/ItemViewCtrl.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "lobby/ShopItems.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"

namespace game {

namespace {

// Gold and gems come from the save file and prices from scene data: the sum stays an int32.
int32_t boundedSum(int32_t held, int32_t n) {
    const int64_t sum = int64_t{held} + n;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void LobbyManager::SelectItem(std::string itemName) {
    nowSelectedItem = std::move(itemName);
    priceAccepted_ = false;
}

void LobbyManager::Cal_Gold_AfterPayforItem(int32_t gold) {
    // A negative price would pay the player; the scene never means that.
    if (gold < 0) {
        world().log().error("shop: refused the negative gold price " + std::to_string(gold));
        return;
    }
    if (gameData.gold < gold) {
        priceAccepted_ = false;
        ShowCantPLAY_withThisItemBuy(true);
        return;
    }
    nowSeletedItem_Price = gold;
    priceAccepted_ = true;
    isgold = true;
}

void LobbyManager::Cal_Gem_AfterPayforItem(int32_t gem) {
    if (gem < 0) {
        world().log().error("shop: refused the negative gem price " + std::to_string(gem));
        return;
    }
    if (gameData.myoung_sung < gem) {
        priceAccepted_ = false;
        ShowCantPLAY_withThisItemBuy(true);
        return;
    }
    nowSeletedItem_Price = gem;
    priceAccepted_ = true;
    isgold = false;
}

void LobbyManager::GetItem_Done_Effet(std::string /*item*/) {
    // An item the shop does not sell is not paid for and not congratulated.
    const ShopItem* item = findShopItem(nowSelectedItem);
    if (!item) {
        world().log().warning("shop: no item named \"" + nowSelectedItem + "\"; nothing bought");
        nowSeletedItem_Price = 0;
        priceAccepted_ = false;
        return;
    }
    // Confirmed without an accepted price (refused, or for another item chosen before): the item is
    // not given away at a stale price or for nothing.
    if (!priceAccepted_) {
        world().log().warning("shop: \"" + nowSelectedItem + "\" confirmed without an accepted price");
        return;
    }
    priceAccepted_ = false;
    // The payment and the flag reach the save file together, in one save, before the congratulation:
    // a crash right after paying cannot lose what was paid for.
    if (isgold)
        addGold(-nowSeletedItem_Price, false);
    else
        addGem(-nowSeletedItem_Price, false);
    nowSeletedItem_Price = 0;
    GetItem(nowSelectedItem);
    // "AllPlayer" saves in its ownership sweep.
    if (item->name != kAllPlayerItem) SavePlayerData();
    Show_GetItem_CongratulationUI(true);
}

bool LobbyManager::GetItem(std::string itemName) {
    const ShopItem* item = findShopItem(itemName);
    if (!item) return false;
    gameData.*(item->flag) = true;
    if (item->name == kAllPlayerItem) {
        AllPlayerSelect();
        Cal_New_Character_Show();
    }
    return true;
}

void LobbyManager::CreateAddGold(int32_t gold) {
    addGold(gold, true);
}

void LobbyManager::CreateAddGem(int32_t gem) {
    addGem(gem, true);
}

void LobbyManager::addGold(int32_t n, bool save) {
    gameData.gold = boundedSum(gameData.gold, n);
    if (gold_Text) gold_Text->setText(std::to_string(gameData.gold));
    if (save) SavePlayerData();
}

void LobbyManager::addGem(int32_t n, bool save) {
    gameData.myoung_sung = boundedSum(gameData.myoung_sung, n);
    if (myoungsung_Text) myoungsung_Text->setText(std::to_string(gameData.myoung_sung));
    if (save) SavePlayerData();
}

void LobbyManager::itemDescDisplayViewCtrl(hv::Ref<hv::GameObject> target) {
    world().log().info(lobbylog::ItemDescription);
    auto* info = target ? target->getComponent<Iteminfo>() : nullptr;
    if (!info || !itemDescText) return;
    const Item& item = info->itemData;
    const std::string_view language = lobbyLanguage(world());
    if (language == "Korean")
        itemDescText->setText(item.desc_korean);
    else if (language == "Japanese")
        itemDescText->setText(item.desc_Japanese);
    else if (language == "Chinese")
        itemDescText->setText(item.desc_Chinese);
    else
        itemDescText->setText(item.desc);
}

void LobbyManager::Show_GetItem_CongratulationUI(bool isactive) {
    if (auto* shop = world().find(object::Popup_ShopSoulGem))
        if (auto* ctrl = shop->getComponent<ItemViewCtrl>()) ctrl->setEnabled(!isactive);
    if (getitemCongratulationUI) getitemCongratulationUI->setActive(isactive);
}

}  // namespace game
