// How a hero's level turns its base values into the numbers the lobby shows and the battle applies.
// Single-precision arithmetic in the stated order unless noted: the results must match to the bit on
// every device.
#pragma once

#include <cstdint>

namespace game::levels {

// Truncation toward zero, as the lobby's texts show numbers; out-of-range values saturate.
int32_t truncate(float value);

// base x (1 + 0.1 x (L - 1)) + (2L - 2). Lobby display and battle damage.
float levelDamage(float baseDamage, int32_t level);
// ((1.5h + L x L) - 1) + (1 + 0.5 x (L - 1)) x h, with L x L an integer product. Lobby display and
// the battle's starting and maximum health.
float levelHealth(float baseHealth, int32_t level);
// L x 0.2 in double precision, truncated: +1 from level 5, +2 from 10, ...
int32_t capacityBonus(int32_t level);
// base capacity + capacityBonus: the lobby's special-attack count and the attack's kept capacity.
int32_t levelCapacity(int32_t baseCapacity, int32_t level);
// base x 1.02 once per level from 1 to L (at most bounds::kMaxLevel times), then / 1.02 (display
// only).
float lobbySpeedValue(float baseSpeed, int32_t level);

// The lobby's shown numbers (truncated).
int32_t lobbyDamage(float baseDamage, int32_t level);
int32_t lobbyHealth(int32_t healthData, int32_t level);
int32_t lobbySpecialCount(int32_t baseCapacity, int32_t level);
// lobbySpeedValue x 5, truncated.
int32_t lobbySpeed(float speedData, int32_t level);

// +1 below level 5, +2 below 10, +3 below 20, +4 from 20.
int32_t specialCountBand(int32_t level);
// Special attacks counted down in a battle: the capacity before the level bonus, plus the band,
// plus 2 with the Clover item.
int32_t battleSpecialCount(int32_t baseCapacity, int32_t level, bool hasClover);
// The controller's movement speed at the start of a battle: x (1.1 + 0.0001L), then x 1.005 once per
// level from 1 to L (at most bounds::kMaxLevel times) and / 1.005.
float battleSpeed(float movespeed, int32_t level);

// Level needed to win neutral heroes over in a stage: stages 1 to 10 need 0, 5, 9, 12, 15, 18, 21,
// 25, 28, 30; any other stage 30.
int32_t requiredLevelForStage(int32_t stage);

// Experience that raises level L: L x L x 200, computed wide and saturated to the int range, so a
// level read from outside cannot overflow it; levels below 1 count as 1.
int32_t experienceToLevelUp(int32_t level);

}  // namespace game::levels
