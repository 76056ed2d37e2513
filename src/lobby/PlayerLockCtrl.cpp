/*
 * Fills the unlock panel for the hero whose id is stored in the preferences, and carries out the
 * purchase. On enabling, the hero's requirements are written into the texts, then read back from
 * those texts and compared with the lobby's game data to decide which marks stay shown. The
 * purchase relies on neither texts nor marks: it reads the id again and tests the roster's own
 * numbers against the current balances. Both paths share the lobby and data manager references
 * that enabling looks up.
 */
#include "lobby/PlayerLockCtrl.h"

#include "data/DataManager.h"
#include "data/PrefKeys.h"
#include "lobby/ChrDataDisplayCtrl.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Text.h"
#include "rules/HeroRoster.h"

namespace game {

namespace {

void setShown(const hv::Ref<hv::GameObject>& o, bool shown) {
    if (o) o->setActive(shown);
}

// A requirement text that is not a number is not met.
bool met(const hv::Ref<hv::Text>& requirement, int32_t held) {
    // With no text there is nothing to compare, so the requirement counts as unmet and its mark is
    // hidden.
    if (!requirement) return false;
    auto asked = ChrDataDisplayCtrl::parseDecimal(requirement->text());
    // The parse result is tested before it is dereferenced. Holding exactly the amount is enough:
    // a text of 500 is met by 500 and not by 499.
    return asked && held >= *asked;
}

}  // namespace

void PlayerLockCtrl::onEnable() {
    // The checks further down only ever hide a mark. Without this reset, a mark hidden on an
    // earlier opening would stay hidden after the player had met the requirement.
    setShown(req_kill_count_done, true);
    setShown(req_gem_count_done, true);
    setShown(req_gold_count_done, true);
    if (lobbyManagerObj) lobbyManager = lobbyManagerObj->getComponent<LobbyManager>();
    dataManager = getComponent<DataManager>();
    if (dataManager) dataManager->Initialize();

    const std::string id = pref::Selected_PlayerCharacter_Name.read(world().prefs());
    const HeroInfo* hero = HeroRoster::find(id);
    if (hero && hero->have) {
        if (characterName)
            characterName->setText(std::string(HeroRoster::displayName(*hero, lobbyLanguage(world()))));
        if (req_kill_count) req_kill_count->setText(std::to_string(hero->unlockKills));
        if (req_gem_count) req_gem_count->setText(std::to_string(hero->unlockGems));
        if (req_gold_count) req_gold_count->setText(std::to_string(hero->unlockGold));
    }
    if (!lobbyManager) return;
    const GameData& d = lobbyManager->gameData;
    // These compare against the texts, so they must come after the numbers are written above.
    if (!met(req_kill_count, d.kill_Count)) setShown(req_kill_count_done, false);
    if (!met(req_gem_count, d.myoung_sung)) setShown(req_gem_count_done, false);
    if (!met(req_gold_count, d.gold)) setShown(req_gold_count_done, false);
}

// A mark that is not assigned counts as not shown, so the result is then false.
bool PlayerLockCtrl::allRequirementsMet() const {
    auto shown = [](const hv::Ref<hv::GameObject>& o) { return o && o->activeSelf(); };
    return shown(req_kill_count_done) && shown(req_gem_count_done) && shown(req_gold_count_done);
}

void PlayerLockCtrl::Cal_Money_Purchased_Character() {
    if (!lobbyManager) return;
    LobbyManager& lobby = *lobbyManager;
    GameData& d = lobby.gameData;
    const std::string id = pref::Selected_PlayerCharacter_Name.read(world().prefs());
    const HeroInfo* hero = HeroRoster::find(id);
    // The null tests come first because the owned flag is reached through the member pointer
    // hero->have. A hero already owned does not qualify, so once that flag is set another press
    // cannot pay again.
    const bool qualifies = hero && hero->have && !(d.*(hero->have)) &&
                           HeroRoster::meetsUnlock(*hero, d.kill_Count, d.myoung_sung, d.gold);
    if (!qualifies) {
        if (lobby.cautionUI) lobby.cautionUI->setActive(true);
        return;
    }
    // d refers to the lobby's own record, so the live balances change at once. Kills are tested
    // but not spent.
    d.gold -= hero->unlockGold;
    d.myoung_sung -= hero->unlockGems;
    // The reduced balances are saved before the lobby loads its game data again; in the other
    // order the load could bring the old balances back. The hero is handed over last, by id.
    if (dataManager) dataManager->Save(d);
    lobby.LoadGameData();
    lobby.Get_Purchased_Character(id);
}

void PlayerLockCtrl::reflect(hv::ClassBuilder<PlayerLockCtrl>& c) {
    c.field("characterName", &PlayerLockCtrl::characterName)
        .field("req_kill_count", &PlayerLockCtrl::req_kill_count)
        .field("req_gem_count", &PlayerLockCtrl::req_gem_count)
        .field("req_gold_count", &PlayerLockCtrl::req_gold_count)
        .field("req_kill_count_done", &PlayerLockCtrl::req_kill_count_done)
        .field("req_gem_count_done", &PlayerLockCtrl::req_gem_count_done)
        .field("req_gold_count_done", &PlayerLockCtrl::req_gold_count_done)
        .field("lobbyManagerObj", &PlayerLockCtrl::lobbyManagerObj)
        .field("lobbyManager", &PlayerLockCtrl::lobbyManager)
        .field("dataManager", &PlayerLockCtrl::dataManager)
        .method("Cal_Money_Purchased_Character", &PlayerLockCtrl::Cal_Money_Purchased_Character);
}

}  // namespace game
