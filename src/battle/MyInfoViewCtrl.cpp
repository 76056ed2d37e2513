/*
 * Fills the player's information panel during a battle and carries out the use of consumable
 * items. Opening the panel takes a snapshot of the hero's figures and owned extras, then refreshes
 * the item counts from the stored preferences. Using an item starts with a request that remembers
 * its name in selectItem, passes through a confirmation unless the player has switched that off,
 * and ends in ItemUse. That method checks the conditions, spends one item and hands the effect to
 * GameManager. Tables in a shared order tie the buttons, texts and stored counts together, so an
 * entry moved in one must move in the others.
 */
#include "battle/MyInfoViewCtrl.h"

#include <array>
#include <cmath>

#include "battle/BattleText.h"
#include "battle/GameManager.h"
#include "battle/ItemText.h"
#include "battle/UIManager.h"
#include "data/GameData.h"
#include "data/Iteminfo.h"
#include "data/PrefKeys.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "rules/HeroRoster.h"
#include "units/LivingEntity.h"

namespace game {

namespace {

// The owned flags in the order of the panel's buttons.
constexpr std::array<bool GameData::*, 13> kOwned = {
    &GameData::ishavingChungGang, &GameData::ishavingYoungGul,    &GameData::ishavingSheildOne,
    &GameData::ishavingSheildTwo, &GameData::ishavingTimer,       &GameData::ishavingClover,
    &GameData::ishavingGiftBox,   &GameData::ishavingPowerUp,     &GameData::ishavingShieldUp,
    &GameData::ishavingSpeedUp,   &GameData::ishavingWizardJegal, &GameData::ishavingWizardBangTong,
    &GameData::ishavingAllPlayer,
};

// The stored count of each consumable, in the order of itemtext::kItems.
constexpr std::array<const pref::IntRead*, 5> kCounts = {&pref::drug, &pref::arrow, &pref::bomb,
                                                         &pref::repair, &pref::godong};

// The position in kItems is also the position in kCounts. An unknown name gives null, which
// ItemUse takes as a reason to do nothing.
const pref::IntRead* countOf(std::string_view item) {
    for (size_t i = 0; i < itemtext::kItems.size(); ++i)
        if (itemtext::kItems[i] == item) return kCounts[i];
    return nullptr;
}

void show(const hv::Ref<hv::Text>& text, const std::string& s) {
    if (text) text->setText(s);
}

void showObject(const hv::Ref<hv::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

// An object without a Button component is left as it is.
void setClickable(const hv::Ref<hv::GameObject>& o, bool on) {
    if (!o) return;
    if (auto* button = o->getComponent<hv::Button>()) button->setInteractable(on);
}

}  // namespace

// The values are read once per opening; of these, only the item counts are refreshed again while
// the panel stays open. The level is copied from the battle UI's own text, so both show the same.
void MyInfoViewCtrl::onEnable() {
    hv::World& w = world();
    auto ui = UIManager::instance(w);
    auto gm = GameManager::instance(w);
    show(level_Text, caption(w, "Lv. ") + (ui && ui->level_Text ? ui->level_Text->text() : std::string()));
    // The stored hero id, shown as the player's language writes the hero's name.
    show(userName_Text, std::string(HeroRoster::displayName(
                            pref::Selected_PlayerCharacter_Name.read(w.prefs()), currentLanguage(w))));
    // Stays 0 when the controller, the hero or its LivingEntity is absent.
    float health = 0;
    if (gm && gm->playerCharacter)
        if (auto* entity = gm->playerCharacter->getComponent<LivingEntity>()) health = entity->health();
    // Converting NaN or infinity to an integer is undefined in C++, so such a value is shown as 0.
    // The cast drops the fraction: 73.9 is shown as 73.
    show(health_Text, std::to_string(static_cast<int64_t>(std::isfinite(health) ? health : 0)));
    show(gold_Text, std::to_string(gm ? gm->gold : 0));
    show(gem_Text, std::to_string(gm ? gm->myoungsung : 0));
    results.clear();
    for (size_t i = 0; i < kOwned.size(); ++i) {
        // The member pointer picks one flag out of gameData. Without a GameManager each extra
        // counts as not owned and its button is disabled.
        const bool owned = gm && gm->gameData.*kOwned[i];
        results.push_back(owned);
        // The scene may supply fewer buttons than there are flags; results still gets an entry for
        // each flag.
        if (i < btns.size()) setClickable(btns[i], owned);
    }
    RefreshItemCounts();
}

void MyInfoViewCtrl::onDisable() {
    results.clear();
}

// Called on opening and again after each use. Text, stored count and icon share one index, and an
// icon can be clicked only while at least one item is left.
void MyInfoViewCtrl::RefreshItemCounts() {
    const std::array<hv::Ref<hv::Text>*, 5> texts = {&itemcount_drug, &itemcount_arrow, &itemcount_bomb,
                                                     &itemcount_repair, &itemcount_godong};
    for (size_t i = 0; i < kCounts.size(); ++i) {
        const int32_t count = kCounts[i]->read(world().prefs());
        show(*texts[i], std::to_string(count));
        if (i < Icons.size()) setClickable(Icons[i], count > 0);
    }
}

void MyInfoViewCtrl::ShowItemDetailView(bool isactive) {
    showObject(itemDetailViewUI, isactive);
}

// Copies the clicked button's picture into the detail view, colour included so that a tinted icon
// looks the same there. Name and description come from the Iteminfo on the same object, if it has
// one.
void MyInfoViewCtrl::ClickedItemBtn(hv::Ref<hv::GameObject> target) {
    if (!target) return;
    auto* picture = target->getComponent<hv::Image>();
    temporailyImage = picture;
    ShowItemDetailView(true);
    if (picture && itemDetailViewUIImage) {
        itemDetailViewUIImage->setSprite(picture->sprite());
        itemDetailViewUIImage->setColor(picture->color());
    }
    if (auto* info = target->getComponent<Iteminfo>()) {
        show(itemNameText, info->itemData.name);
        show(itemDescText, info->itemData.desc);
    }
}

// The name is stored before the preference is checked because ItemUse takes no argument and reads
// it from selectItem. With the question switched off the item is used at once; otherwise the name
// waits there for the confirmation.
void MyInfoViewCtrl::Display_requestUseItemViewOn(std::string itemName) {
    selectItem = std::move(itemName);
    if (pref::dontAskAgain.read(world().prefs())) {
        ItemUse();
        return;
    }
    showObject(requestItemUseUI, true);
}

void MyInfoViewCtrl::Display_requestUseItemViewOff() {
    showObject(requestItemUseUI, false);
}

// Written straight to the preferences, so it applies from the next request onwards.
void MyInfoViewCtrl::DontAskAgain(bool isactive) {
    pref::dontAskAgain.write(world().prefs(), isactive);
}

// Spends one of the selected item and runs its effect. Each check that can refuse comes before the
// count is written, so a refused use costs nothing.
void MyInfoViewCtrl::ItemUse() {
    hv::World& w = world();
    const itemtext::ItemLine* line = itemtext::find(selectItem);
    const pref::IntRead* count = countOf(selectItem);
    // The name must be known to both the text table and the count table.
    if (!line || !count) return;
    const int32_t have = count->read(w.prefs());
    // The count is read again here rather than trusting the icon's state, so it can never be
    // written below zero.
    if (have <= 0) return;
    auto gm = GameManager::instance(w);
    // Online means a GameManager exists and neither the single-play nor the practice flag is set.
    // A repair is accepted in that mode only.
    const bool online = gm && !gm->isSinglePlay && !gm->isExcercisePlay;
    if (selectItem == "repair" && !online) return;
    auto ui = UIManager::instance(w);
    const std::string_view language = currentLanguage(w);
    // A horn or a repair does nothing without a headquarters: the item is kept and the player told.
    if ((selectItem == "repair" || selectItem == "godong") && !w.findWithTag(tag::Center)) {
        Display_requestUseItemViewOff();
        if (ui && ui->infromationText)
            ui->infromationText->setText(std::string(itemtext::kNoHeadquarters.in(language)));
        return;
    }

    Display_requestUseItemViewOff();
    if (ui) ui->UserItemInfoDisplay(false);
    showObject(itemeffectUI, true);
    // With 3 in store, 2 is written here, before the effect runs; RefreshItemCounts below then
    // reads and shows the 2.
    count->write(w.prefs(), have - 1);
    show(itemeffect_Text, std::string(line->banner.in(language)));
    // A copy, so the name handed to the effect does not depend on selectItem, which is a
    // registered field and is cleared below.
    const std::string item = selectItem;
    runEffect(item);
    w.log().info(line->log);
    // With the name cleared, another ItemUse without a new request stops at the table lookup and
    // spends nothing.
    selectItem.clear();
    RefreshItemCounts();
}

// Maps the item's name to its effect. A new consumable needs a branch here as well as entries in
// kItems, kItemLines and kCounts; without the branch it would be spent to no effect.
void MyInfoViewCtrl::runEffect(const std::string& item) {
    if (item == "drug")
        DrugEffect();
    else if (item == "arrow")
        ArrowEffect();
    else if (item == "bomb")
        BombEffect();
    else if (item == "repair")
        RestoreHome();
    else if (item == "godong")
        GoDongEffect();
}

// This and the four effects below only pass the call on to GameManager. They neither check nor
// lower the stored count, so a direct call uses up no item.
void MyInfoViewCtrl::DrugEffect() {
    if (auto gm = GameManager::instance(world())) gm->DrugItemEffect(true);
}

void MyInfoViewCtrl::ArrowEffect() {
    if (auto gm = GameManager::instance(world())) gm->ArrowItemEffect(true);
}

void MyInfoViewCtrl::BombEffect() {
    if (auto gm = GameManager::instance(world())) gm->BombItemEffect(true);
}

void MyInfoViewCtrl::RestoreHome() {
    if (auto gm = GameManager::instance(world())) gm->RestoreCenter(true);
}

void MyInfoViewCtrl::GoDongEffect() {
    if (auto gm = GameManager::instance(world())) gm->GoDongItemEffect(true);
}

// The strings are the names under which fields and methods can be found at run time, so they must
// stay in step with whatever refers to them; the compiler checks only the member pointers.
// runEffect is left out and is reached through ItemUse.
void MyInfoViewCtrl::reflect(hv::ClassBuilder<MyInfoViewCtrl>& c) {
    c.field("level_Text", &MyInfoViewCtrl::level_Text)
        .field("userName_Text", &MyInfoViewCtrl::userName_Text)
        .field("health_Text", &MyInfoViewCtrl::health_Text)
        .field("gold_Text", &MyInfoViewCtrl::gold_Text)
        .field("gem_Text", &MyInfoViewCtrl::gem_Text)
        .field("btns", &MyInfoViewCtrl::btns)
        .field("results", &MyInfoViewCtrl::results)
        .field("temporailyImage", &MyInfoViewCtrl::temporailyImage)
        .field("itemDetailViewUI", &MyInfoViewCtrl::itemDetailViewUI)
        .field("itemDetailViewUIImage", &MyInfoViewCtrl::itemDetailViewUIImage)
        .field("itemNameText", &MyInfoViewCtrl::itemNameText)
        .field("itemDescText", &MyInfoViewCtrl::itemDescText)
        .field("itemcount_drug", &MyInfoViewCtrl::itemcount_drug)
        .field("itemcount_arrow", &MyInfoViewCtrl::itemcount_arrow)
        .field("itemcount_bomb", &MyInfoViewCtrl::itemcount_bomb)
        .field("itemcount_repair", &MyInfoViewCtrl::itemcount_repair)
        .field("itemcount_godong", &MyInfoViewCtrl::itemcount_godong)
        .field("requestItemUseUI", &MyInfoViewCtrl::requestItemUseUI)
        .field("uimanagerobj", &MyInfoViewCtrl::uimanagerobj)
        .field("itemeffectUI", &MyInfoViewCtrl::itemeffectUI)
        .field("itemeffect_Text", &MyInfoViewCtrl::itemeffect_Text)
        .field("selectItem", &MyInfoViewCtrl::selectItem)
        .field("Icons", &MyInfoViewCtrl::Icons)
        .method("ShowItemDetailView", &MyInfoViewCtrl::ShowItemDetailView)
        .method("ClickedItemBtn", &MyInfoViewCtrl::ClickedItemBtn)
        .method("Display_requestUseItemViewOn", &MyInfoViewCtrl::Display_requestUseItemViewOn)
        .method("Display_requestUseItemViewOff", &MyInfoViewCtrl::Display_requestUseItemViewOff)
        .method("DontAskAgain", &MyInfoViewCtrl::DontAskAgain)
        .method("ItemUse", &MyInfoViewCtrl::ItemUse)
        .method("DrugEffect", &MyInfoViewCtrl::DrugEffect)
        .method("ArrowEffect", &MyInfoViewCtrl::ArrowEffect)
        .method("BombEffect", &MyInfoViewCtrl::BombEffect)
        .method("RestoreHome", &MyInfoViewCtrl::RestoreHome)
        .method("GoDongEffect", &MyInfoViewCtrl::GoDongEffect)
        .method("RefreshItemCounts", &MyInfoViewCtrl::RefreshItemCounts);
}

}  // namespace game
