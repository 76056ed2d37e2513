// The soldiers' own small rules: what a soldier costs, what a hit on one is worth, the stage scaling
// factor, and the texts a soldier or the spawner shows. Functions and tables only.
#pragma once

#include <cstdint>
#include <string_view>

namespace game::soldiers {

// Index of the headquarters in both of the spawner's template arrays; it is never charged.
inline constexpr int32_t kHeadquartersIndex = 1;
inline constexpr int32_t kTemplatesPerSide = 5;
// A headquarters' health and speed, whatever its set-up brings.
inline constexpr float kHeadquartersHealth = 2000;

// Gold a spawned soldier of this tag costs: a nurse 15, a hammer or an archer 10, any other 5.
int32_t spawnCost(std::string_view tag);

// Experience a hit on a soldier gives: 2 for a hammer, else 1, doubled on the special stage.
int32_t hitExperience(bool hammer, bool specialStage);

// The stage factor of a soldier's damage and speed: r1 + level x 0.2 + 0.8, in that order.
float stageFactor(float r1, int32_t level);

// The warning shown when the princess is hit, chosen by the device's system language: the first text
// while her health is above 40, the second from 40 down.
std::string_view princessWarning(std::string_view systemLanguage, float healthAfterHit);
// The text shown when a headquarters is put on the field, by the current language.
std::string_view headquartersMessage(std::string_view currentLanguage);
// What a neutral soldier that cannot be recruited says, by the device's system language.
std::string_view recruitRefusal(std::string_view systemLanguage);

inline constexpr std::string_view kOutOfGold = "Not enough gold. Army does not come.";

}  // namespace game::soldiers
