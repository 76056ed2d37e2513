// Names that cross the boundary between code and scene data: tags, layers, scenes and templates.
// Declared once so that a typo fails to compile rather than at play time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

namespace tag {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view Center = "Center";
inline constexpr std::string_view Princess = "Princess";
inline constexpr std::string_view Boss = "Boss";
inline constexpr std::string_view Magic = "Magic";
inline constexpr std::string_view ArrowMan = "ArrowMan";
inline constexpr std::string_view Nurse = "Nurse";
inline constexpr std::string_view Hammer = "Hammer";
inline constexpr std::string_view Wanted = "Wanted";
inline constexpr std::string_view Enemy_Spawner = "Enemy_Spawner";
inline constexpr std::string_view HiddenButton = "HiddenButton";
inline constexpr std::string_view SpawnPointsPlayer = "SpawnPointsPlayer";
inline constexpr std::string_view SpawnPointsEnemy = "SpawnPointsEnemy";
inline constexpr std::string_view Joystick = "Joystick";
}  // namespace tag

namespace layer {
inline constexpr int32_t Default = 0;
inline constexpr int32_t Player = 9;
inline constexpr int32_t Enemy = 10;
inline constexpr uint32_t PlayerMask = 1u << Player;  // 512
inline constexpr uint32_t EnemyMask = 1u << Enemy;    // 1024
}  // namespace layer

namespace scene {
inline constexpr std::string_view Lobby = "Lobby";
inline constexpr std::string_view Online = "battlefield_original_2";
inline constexpr std::string_view StagePrefix = "battlefield_Stage";
inline constexpr int32_t SpecialStage = 100;
// "battlefield_Stage" followed by the stage number.
inline std::string stage(int32_t number) { return std::string(StagePrefix) + std::to_string(number); }
}  // namespace scene

namespace object {
inline constexpr std::string_view EnemySpawner = "Enemy Spawner";
}  // namespace object

}  // namespace game
