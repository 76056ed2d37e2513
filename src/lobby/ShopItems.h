// The lobby items the shop sells, in the order of the shop's buttons: each item's name, as the shop
// entries pass it, and the flag of the progress record that owning it sets.
#pragma once

#include <array>
#include <string_view>

#include "data/GameData.h"

namespace game {

struct ShopItem {
    std::string_view name;
    bool GameData::*flag;
};

inline constexpr std::array<ShopItem, 13> kShopItems = {{
    {"ChungGang", &GameData::ishavingChungGang},
    {"YoungGul", &GameData::ishavingYoungGul},
    {"SheildOne", &GameData::ishavingSheildOne},
    {"SheildTwo", &GameData::ishavingSheildTwo},
    {"Timer", &GameData::ishavingTimer},
    {"Clover", &GameData::ishavingClover},
    {"GiftBox", &GameData::ishavingGiftBox},
    {"PowerUp", &GameData::ishavingPowerUp},
    {"ShieldUp", &GameData::ishavingShieldUp},
    {"SpeedUp", &GameData::ishavingSpeedUp},
    {"WizardJegal", &GameData::ishavingWizardJegal},
    {"WizardBangTong", &GameData::ishavingWizardBangTong},
    {"AllPlayer", &GameData::ishavingAllPlayer},
}};

// The item that unlocks every hero at once.
inline constexpr std::string_view kAllPlayerItem = "AllPlayer";

// The item of that exact name (case and spelling count), or null.
inline const ShopItem* findShopItem(std::string_view name) {
    for (const auto& item : kShopItems)
        if (item.name == name) return &item;
    return nullptr;
}

}  // namespace game
