/*
 * Draws one reward whenever the panel is enabled, pays it and shows it. Two random numbers go to
 * grant, which picks the row with rewardFor from the draw and the heroes already owned, then sets
 * the caption and picture and applies the effect. Heroes, gold and gems go through the lobby's
 * game data, while consumables and double experience are written to the preferences. A row's enum
 * value is also its index in itemList, so the two must keep the same order. Disabling the panel
 * hides the pictures, ready for the next draw.
 */
#include "lobby/RewardAfterWatchAdsCtrl.h"

#include <algorithm>
#include <limits>

#include "data/PrefKeys.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Text.h"
#include "rules/Captions.h"
#include "rules/HeroRoster.h"

namespace game {

// Once ZhoWoon is owned, the 50 draws split into 4 for each of the five consumables (8% each), 10
// each for gold and gems (20% each), 1 for JegalRyang (2%) and 9 for double experience (18%). When
// JegalRyang is owned too, his draw falls through to double experience, making that 20%.
RewardAfterWatchAdsCtrl::Reward RewardAfterWatchAdsCtrl::rewardFor(int32_t r, bool haveZhoWoon,
                                                                   bool haveJegalRyang) {
    if (!haveZhoWoon) return Reward::ZhoWoon;
    if (r >= 1 && r <= 4) return Reward::Drug;
    if (r >= 5 && r <= 8) return Reward::Arrow;
    if (r >= 9 && r <= 12) return Reward::Bomb;
    if (r >= 13 && r <= 16) return Reward::Repair;
    if (r >= 17 && r <= 20) return Reward::Godong;
    if (r >= 21 && r <= 30) return Reward::Gold;
    if (r >= 31 && r <= 40) return Reward::Gems;
    if (r == 41 && !haveJegalRyang) return Reward::JegalRyang;
    // Besides 42 to 50, a draw outside the table, such as 0 or 51, also ends here.
    return Reward::DoubleExp;
}

void RewardAfterWatchAdsCtrl::onEnable() {
    hv::Random& random = world().random();
    // Uniform in [1, kDrawMax] and [1, kGoldStepsMax]: the generator's upper end is exclusive.
    const int32_t r = random.range(1, kDrawMax + 1);
    // Drawn on every opening, although only the gold row uses it.
    const int32_t steps = random.range(1, kGoldStepsMax + 1);
    grant(r, steps);
}

void RewardAfterWatchAdsCtrl::onDisable() {
    // The row that was paid is not remembered, so every picture is switched off.
    for (auto& picture : itemList)
        if (picture) picture->setActive(false);
}

int32_t RewardAfterWatchAdsCtrl::addCount(std::string_view key, int32_t n) {
    auto& prefs = world().prefs();
    // The stored count comes from the preferences file: the sum stays an int32.
    const int64_t sum = int64_t{prefs.getInt(key, 0)} + n;
    // Only the upper end needs a bound because the callers add 1 or 2: a stored 2147483646 plus 2
    // is kept as 2147483647 instead of wrapping to a negative count.
    const auto count = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
    prefs.setInt(key, count);
    return count;
}

RewardAfterWatchAdsCtrl::Reward RewardAfterWatchAdsCtrl::grant(int32_t r, int32_t goldSteps) {
    LobbyManager* lobby = LobbyManager::find(world());
    // Without a lobby both heroes count as owned, so rewardFor cannot return a hero row. The two
    // hero cases below depend on this when they use lobby without a null test.
    const bool haveZhoWoon = lobby ? lobby->gameData.have_ZhoWoon : true;
    const bool haveJegalRyang = lobby ? lobby->gameData.have_JegalRyang : true;
    const Reward reward = rewardFor(r, haveZhoWoon, haveJegalRyang);
    switch (reward) {
        case Reward::ZhoWoon:
            // The reward names the hero as the player's language writes it (the rule's Korean name only in
            // Korean).
            show(reward, caption("New character_") + name("ZhoWoon"));
            lobby->gameData.have_ZhoWoon = true;
            lobby->Cal_New_Character_Show();
            break;
        case Reward::Drug:
            show(reward, caption("Plus Health"));
            // The count is raised inside the log call's argument, so removing this line would also
            // remove the reward.
            world().log().info(std::to_string(addCount(pref::key::drug, 2)));
            break;
        case Reward::Arrow:
            show(reward, caption("Arrow Shooting"));
            addCount(pref::key::arrow, 2);
            break;
        case Reward::Bomb:
            show(reward, caption("Bomb"));
            addCount(pref::key::bomb, 2);
            break;
        case Reward::Repair:
            show(reward, caption("Headquater Repair"));
            addCount(pref::key::repair, 1);
            break;
        case Reward::Godong:
            show(reward, caption("Multiple army"));
            addCount(pref::key::godong, 2);
            break;
        case Reward::Gold: {
            // grant is also registered for reflection, so the step count is bounded here as well:
            // 7 pays 700, 0 pays 100 and 99 pays 2400.
            const int32_t gold = kGoldStep * std::clamp(goldSteps, 1, kGoldStepsMax);
            show(reward, caption("Extra ") + std::to_string(gold) + caption("Gold"));
            // CreateAddGold bounds the total, refreshes the gold text and saves, so nothing
            // further is needed here.
            if (lobby) lobby->CreateAddGold(gold);
            break;
        }
        case Reward::Gems:
            show(reward, caption("Get 2 Diamond"));
            if (lobby) lobby->CreateAddGem(2);
            break;
        case Reward::JegalRyang:
            show(reward, caption("New character"));
            lobby->gameData.have_JegalRyang = true;
            lobby->Cal_New_Character_Show();
            break;
        case Reward::DoubleExp:
            show(reward, caption("Get double experience"));
            // This is a flag and not a count: drawing it again while it is still set adds nothing.
            pref::double_exp.write(world().prefs(), true);
            break;
    }
    return reward;
}

std::string RewardAfterWatchAdsCtrl::caption(std::string_view term) {
    return std::string(captions::text(term, lobbyLanguage(world())));
}

std::string RewardAfterWatchAdsCtrl::name(std::string_view heroId) {
    return std::string(HeroRoster::displayName(heroId, lobbyLanguage(world())));
}

// The parameter hides the method name() inside this body.
void RewardAfterWatchAdsCtrl::show(Reward reward, const std::string& name) {
    if (descText) descText->setText(name);
    const auto index = static_cast<size_t>(reward);
    // The size test allows for an itemList shorter than the reward table; the caption is still set
    // then.
    if (index < itemList.size() && itemList[index]) itemList[index]->setActive(true);
}

void RewardAfterWatchAdsCtrl::reflect(hv::ClassBuilder<RewardAfterWatchAdsCtrl>& c) {
    c.field("descText", &RewardAfterWatchAdsCtrl::descText)
        .field("itemList", &RewardAfterWatchAdsCtrl::itemList)
        .method("grant", &RewardAfterWatchAdsCtrl::grant);
}

}  // namespace game
