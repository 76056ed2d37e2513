// The lobby controller's hero operations: selection, the shown model and its stats, the rule that
// decides whether the selected hero may be played, ownership of the hero buttons, the unlock
// panels, and the stage panels.
#include <algorithm>

#include "data/DataManager.h"
#include "data/Iteminfo.h"
#include "data/PrefKeys.h"
#include "lobby/Character_Select_Ctrl.h"
#include "lobby/LobbyData.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "lobby/PlayerLockCtrl.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Text.h"
#include "rules/Captions.h"
#include "rules/DescriptionMessage.h"
#include "rules/GameNames.h"
#include "rules/HeroLevels.h"
#include "rules/HeroRoster.h"

namespace game {

namespace {

// Levels come from the save file; far beyond any level a player can reach they are held here so
// that the stat formulas stay in range.
constexpr int32_t kShownLevelBound = 10000;

// The hero model's damage and special-attack capacity live on the hero's attack component, a class
// of the battle, which the lobby reaches through the registry as scene data.
struct AttackValues {
    // These defaults stand when the attack component lacks the field or its value does not
    // convert, so the stat formulas still get a base to scale.
    float damage = 25;
    int32_t magCapacity = 2;
};

// Gets both values through reflection, since the attack class is known here only by its registered
// name. It returns nullopt when the type is not registered or the model has no such component;
// Display_Selected_Character then leaves the damage and special texts as they were.
std::optional<AttackValues> attackValues(const hv::GameObject& model) {
    const hv::TypeInfo* type = model.world().registry().find("Attack");
    if (!type) return std::nullopt;
    const hv::Component* attack = model.getComponent(type);
    if (!attack) return std::nullopt;
    AttackValues v;
    const void* self = static_cast<const hv::Object*>(attack);
    if (const hv::FieldInfo* f = type->findField("damage"); f && f->get) {
        hv::Value value = f->get(self);
        float out = 0;
        if (value.toFloat(out)) v.damage = out;
    }
    // Stricter than damage: the value counts only if it is held as an integer, otherwise the
    // default capacity stays.
    if (const hv::FieldInfo* f = type->findField("magCapacity"); f && f->get) {
        hv::Value value = f->get(self);
        if (value.is(hv::ValueType::Int)) v.magCapacity = value.asInt();
    }
    return v;
}

void setNumber(const hv::Ref<hv::Text>& text, int32_t n) {
    if (text) text->setText(std::to_string(n));
}

void setObjectText(const hv::Ref<hv::GameObject>& o, int32_t n) {
    if (!o) return;
    if (auto* text = o->getComponent<hv::Text>()) text->setText(std::to_string(n));
}

void setShown(const hv::Ref<hv::GameObject>& panel, bool shown) {
    if (panel) panel->setActive(shown);
}

}  // namespace

// ---- selection ----

void LobbyManager::selectHero(const std::string& id) {
    // A newly selected hero starts its action preview again from "Attack".
    animationNo = 0;
    // The roster entry holds pointers to members of GameData, so the same lines read any hero's
    // own level and experience. For an id outside the roster, the name, level and experience of
    // the previous selection remain, while the id is still stored and passed to the model display
    // below.
    if (const HeroInfo* hero = HeroRoster::find(id)) {
        displayed_Name = std::string(HeroRoster::displayName(*hero, lobbyLanguage(world())));
        level_Count = gameData.*(hero->level);
        exp_Count = gameData.*(hero->exp);
    }
    setShown(needToLv_Special, false);
    setShown(needToLv_1on1_Enter, false);
    setShown(needToLv_1on1_Make, false);
    if (selected_playerCharacter_InfoText) selected_playerCharacter_InfoText->setText(displayed_Name);
    pref::Selected_PlayerCharacter_Name.write(world().prefs(), id);
    // Runs last because it shows level_Count and exp_Count and computes the stats from them;
    // called earlier, it would show the previous hero's numbers.
    Display_Selected_Character(id);
}

void LobbyManager::SelectPlayerCharacter(std::string playerCharacterName) {
    selectHero(playerCharacterName);
}

void LobbyManager::SelectPlayerCharacterLock(std::string playerCharacterName) {
    // Drops the permission a previously selected hero may have earned, since
    // Check_Select_Avalable_Player sets the flag but never clears it. Without this line, a locked
    // hero chosen after an owned one could enter a battle.
    canPlayAfterSelect = false;
    selectHero(playerCharacterName);
    Show_Player_Lock(true);
}

void LobbyManager::Display_Selected_Character(std::string playerCharacterName) {
    // Only the stat formulas get the held level; the level text below shows level_Count itself. A
    // saved level of 50000 is displayed as 50000 but computed as 10000.
    const int32_t level = std::clamp(level_Count, -kShownLevelBound, kShownLevelBound);
    for (auto& model : characters) {
        if (!model) continue;
        // Models are matched by object name, so a model in the scene must be named exactly like
        // the hero's id. The others are hidden in the same pass, and an id that matches none hides
        // them all.
        if (model->name() != playerCharacterName) {
            model->setActive(false);
            continue;
        }
        model->setActive(true);
        // Points AcctionAnimated at the model now on display. It becomes empty if that model has
        // no animator, and the action button then plays nothing.
        animator = model->getComponent<hv::Animator>();
        setObjectText(level_Text, level_Count);
        setObjectText(exp_Text, exp_Count);
        if (auto attack = attackValues(*model)) {
            setNumber(damage_Text, levels::lobbyDamage(attack->damage, level));
            setNumber(pilsal_Text, levels::lobbySpecialCount(attack->magCapacity, level));
        }
        if (auto* data = model->getComponent<LobbyData>()) {
            setNumber(healt_Text, levels::lobbyHealth(data->healthData, level));
            setNumber(speed_Text, levels::lobbySpeed(data->speedData, level));
        }
        previous_selected = model;
    }
}

void LobbyManager::AcctionAnimated() {
    static constexpr std::string_view kActions[] = {"Attack", "Passive", "Active"};
    // The double remainder keeps the index within 0..2 even for a negative counter: for -1, -1 % 3
    // is -1, plus 3 is 2, which picks "Active".
    if (animator) animator->setTrigger(std::string(kActions[((animationNo % 3) + 3) % 3]));
    // At INT32_MAX an increment would overflow, so the counter falls back to a small number at the
    // same place in the cycle: 2147483647 % 3 is 1, so it becomes 2 and the next action is still
    // "Active".
    animationNo = animationNo < INT32_MAX ? animationNo + 1 : animationNo % 3 + 1;
}

// Decides from the stored hero id, not from the fields of this object, whether that hero may be
// played. A hero free from the start passes at once; any other needs its button to be selectable.
// The result is only ever raised to true here, so a caller reads canPlayAfterSelect afterwards.
void LobbyManager::Check_Select_Avalable_Player() {
    const std::string id = pref::Selected_PlayerCharacter_Name.read(world().prefs());
    const HeroInfo* hero = HeroRoster::find(id);
    if (hero && hero->freeFromStart) {
        canPlayAfterSelect = true;
        return;
    }
    std::vector<hv::GameObject*> buttons;
    world().findAllWithTag(tag::HiddenButton, buttons);
    for (hv::GameObject* b : buttons) {
        auto* ctrl = b->getComponent<Character_Select_Ctrl>();
        auto* info = b->getComponent<Iteminfo>();
        // Relies on canSelect, which Cal_New_Character_Show raises for owned heroes, and not on
        // ishave. A hero just marked as owned therefore passes only once that sweep has run.
        if (ctrl && info && ctrl->canSelect && info->itemData.name == id) {
            canPlayAfterSelect = true;
            return;
        }
    }
}

// ---- ownership ----

void LobbyManager::AllPlayerSelect() {
    // Only marks the buttons as owned. Making them selectable, redrawing them and saving is left
    // to Cal_New_Character_Show.
    if (!gameData.ishavingAllPlayer) return;
    std::vector<hv::GameObject*> buttons;
    world().findAllWithTag(tag::HiddenButton, buttons);
    for (hv::GameObject* b : buttons)
        if (auto* info = b->getComponent<Iteminfo>()) info->itemData.ishave = true;
}

void LobbyManager::Cal_New_Character_Show() {
    std::vector<hv::GameObject*> buttons;
    world().findAllWithTag(tag::HiddenButton, buttons);
    for (hv::GameObject* b : buttons) {
        auto* ctrl = b->getComponent<Character_Select_Ctrl>();
        auto* info = b->getComponent<Iteminfo>();
        if (!ctrl || !info) continue;
        // Must come before the test below, which compares the button's refreshed state with its
        // ownership mark.
        ctrl->CheckCanPlayerCharacter();
        // Owned but not yet selectable means the hero was gained since the last sweep, so it is
        // announced once; the next sweep finds canSelect set and only redraws. If several heroes
        // are new in one sweep, they share one panel and the last name written stays.
        if (!ctrl->canSelect && info->itemData.ishave) {
            world().log().info(lobbylog::NewlyOwned);
            Show_Can_Play_NewCharacter(true);
            // The hero as the player's language names it (its id in English).
            if (can_new_Character_name_Text)
                can_new_Character_name_Text->setText(
                    std::string(HeroRoster::displayName(info->itemData.name, lobbyLanguage(world()))) +
                    std::string(lobbytext::NewCharacterSuffix));
            ctrl->canSelect = true;
            ctrl->DisplayBtn();
        } else if (ctrl->canSelect) {
            ctrl->DisplayBtn();
        }
        // Copies the button's state into the save data, also when it is false. Heroes whose roster
        // entry has no ownership member are skipped.
        if (const HeroInfo* hero = HeroRoster::find(info->itemData.name); hero && hero->have)
            gameData.*(hero->have) = ctrl->canSelect;
    }
    // One save after the loop covers every flag written in it, and it happens even when nothing
    // was newly gained.
    SavePlayerData();
}

void LobbyManager::Get_Purchased_Character(std::string playerCharacterName) {
    std::vector<hv::GameObject*> buttons;
    world().findAllWithTag(tag::HiddenButton, buttons);
    for (hv::GameObject* b : buttons) {
        auto* info = b->getComponent<Iteminfo>();
        if (!info || info->itemData.name != playerCharacterName) continue;
        info->itemData.ishave = true;
        world().log().info(lobbylog::Purchased);
        // Marking alone changes nothing on screen or in the save file; the sweep announces the
        // hero, unlocks its button and saves. It visits all the buttons itself, so the search ends
        // at the first match.
        Cal_New_Character_Show();
        return;
    }
}

// ---- hero panels ----

void LobbyManager::Show_Player_Lock(bool isActive) {
    if (isActive) {
        // Opened again while it is open (another lock cover pressed): it shows the newly chosen
        // hero's requirements, not the previous one's.
        if (player_Lock && player_Lock->activeSelf()) player_Lock->setActive(false);
        setShown(player_Lock, true);
        return;
    }
    auto* lock = player_Lock ? player_Lock->getComponent<PlayerLockCtrl>() : nullptr;
    // Closing the panel with every requirement met leads on to the confirmation panel; otherwise
    // it simply closes. The answer is taken before the panel is hidden.
    if (lock && lock->allRequirementsMet()) setShown(cautionUI, true);
    setShown(player_Lock, false);
}

void LobbyManager::Show_Can_Play_NewCharacter(bool isActive) {
    setShown(can_play_newCharacter_UI, isActive);
    setShown(player_Lock, isActive);
}

void LobbyManager::Show_Off_CautionUI() {
    setShown(cautionUI, false);
}

void LobbyManager::Show_OFF_Caution_ShouldAnotherChar() {
    setShown(cautionUI_anotherChar, false);
}

// ---- stage panels ----

void LobbyManager::Show_Stage_Slect() {
    // Refreshes canPlayAfterSelect first, because the next line chooses between the stage list and
    // the notice to pick another hero by it.
    Check_Select_Avalable_Player();
    setShown(canPlayAfterSelect ? stage_Select : cautionUI_anotherChar, true);
}

void LobbyManager::Close_Stage_Slect() {
    setShown(stage_Select, false);
}

void LobbyManager::Show_Stage_Lock_Select(int32_t stageCount) {
    setShown(stage_Lock, true);
    const std::string_view language = lobbyLanguage(world());
    if (lock_stage_selected)
        lock_stage_selected->setText(std::string(captions::text(lobbytext::StageLabel, language)) + " " +
                                     std::to_string(stageCount));
    // A stage without a title or detail in the table gives null, and that text keeps what it
    // showed before.
    if (const std::string* title = DescriptionMessage::title(stageCount, language))
        if (title_Text) title_Text->setText(*title);
    if (const std::string* detail = DescriptionMessage::detail(stageCount, language))
        if (mission_Goal_text) mission_Goal_text->setText(*detail);
}

void LobbyManager::Show_Stage_Lock_Off() {
    setShown(stage_Lock, false);
}

}  // namespace game
