#include "rules/HeroLevels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/GameData.h"
#include "platform/core/Saturating.h"

namespace game::levels {

int32_t truncate(float value) {
    return hv::sat::truncate(value);
}

namespace {

// L x L as a 32-bit integer product, wrapping rather than overflowing for absurd levels.
int32_t squared(int32_t level) {
    auto u = static_cast<uint32_t>(level);
    return static_cast<int32_t>(u * u);
}

// How often a per-level factor applies: once per level up to the highest level there is, so a
// level from outside cannot make the loop run for billions of steps.
int32_t levelSteps(int32_t level) {
    return std::min(level, bounds::kMaxLevel);
}

}  // namespace

float levelDamage(float baseDamage, int32_t level) {
    const float growth = 1 + 0.1f * static_cast<float>(int64_t{level} - 1);
    return baseDamage * growth + static_cast<float>(2 * int64_t{level} - 2);
}

float levelHealth(float h, int32_t level) {
    // Each step rounds to single precision, so the order is part of the result.
    float sum = 1.5f * h + static_cast<float>(squared(level));
    sum = sum - 1;
    const float growth = 1 + 0.5f * static_cast<float>(int64_t{level} - 1);
    return sum + growth * h;
}

int32_t capacityBonus(int32_t level) {
    return static_cast<int32_t>(static_cast<double>(level) * 0.2);
}

int32_t levelCapacity(int32_t baseCapacity, int32_t level) {
    return hv::sat::add(baseCapacity, capacityBonus(level));
}

float lobbySpeedValue(float baseSpeed, int32_t level) {
    float s = baseSpeed;
    for (int32_t i = 1, n = levelSteps(level); i <= n; ++i)
        s *= 1.02f;
    return s / 1.02f;
}

int32_t lobbyDamage(float baseDamage, int32_t level) {
    return truncate(levelDamage(baseDamage, level));
}

int32_t lobbyHealth(int32_t healthData, int32_t level) {
    return truncate(levelHealth(static_cast<float>(healthData), level));
}

int32_t lobbySpecialCount(int32_t baseCapacity, int32_t level) {
    return levelCapacity(baseCapacity, level);
}

int32_t lobbySpeed(float speedData, int32_t level) {
    return truncate(lobbySpeedValue(speedData, level) * 5);
}

int32_t specialCountBand(int32_t level) {
    if (level < 5) return 1;
    if (level < 10) return 2;
    if (level < 20) return 3;
    return 4;
}

int32_t battleSpecialCount(int32_t baseCapacity, int32_t level, bool hasClover) {
    return hv::sat::add(baseCapacity, specialCountBand(level) + (hasClover ? 2 : 0));
}

float battleSpeed(float movespeed, int32_t level) {
    float s = movespeed * (1.1f + 0.0001f * static_cast<float>(level));
    for (int32_t i = 1, n = levelSteps(level); i <= n; ++i)
        s *= 1.005f;
    return s / 1.005f;
}

int32_t requiredLevelForStage(int32_t stage) {
    static constexpr int32_t kTable[] = {0, 5, 9, 12, 15, 18, 21, 25, 28, 30};
    if (stage >= 1 && stage <= 10) return kTable[stage - 1];
    return 30;
}

int32_t experienceToLevelUp(int32_t level) {
    // Any level above 2^20 is past the int32 range already; holding it there keeps l x l x 200 in
    // 64 bits.
    const int64_t l = std::clamp<int64_t>(level, 1, int64_t{1} << 20);
    return hv::sat::narrow(l * l * 200);
}

}  // namespace game::levels
