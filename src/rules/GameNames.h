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
inline std::string stage(int32_t number) {
    return std::string(StagePrefix) + std::to_string(number);
}
}  // namespace scene

// Templates loaded or spawned by name.
namespace templates {
inline constexpr std::string_view CrossBowArrow = "CrossBow_Arrow_Enemy";
inline constexpr std::string_view CrossBowArrowGravity = "CrossBow_Arrow_Enemy_Gravity";
inline constexpr std::string_view BombEnemy = "Bomb_Enemy";
inline constexpr std::string_view HealingEffectItem = "HealingEffect_Item";
}  // namespace templates

namespace object {
inline constexpr std::string_view EnemySpawner = "Enemy Spawner";
inline constexpr std::string_view LobbyManager = "Lobby Manager";
// The item shop, which carries ItemViewCtrl.
inline constexpr std::string_view Popup_ShopSoulGem = "Popup_ShopSoulGem";
inline constexpr std::string_view LoginObj = "LoginObj";
inline constexpr std::string_view PopupMessagesChat = "Popup_Messages_Chat";
// Present only in a battle scene: the tutorial panel starts at the battle's steps when it finds it.
inline constexpr std::string_view GameManager = "GameManager";
// Parts of object names that the soldiers look for (they are not tags).
inline constexpr std::string_view CastlePart = "Castle";
inline constexpr std::string_view BaricadePart = "Baricade";
inline constexpr std::string_view BoChoPart = "BoCho";
}  // namespace object

// Data carried by a networked spawn.
namespace spawndata {
// A hero spawned with this as its first value is computer-controlled (the practice opponent): it is
// nobody's commander on any device.
inline constexpr std::string_view ComputerHero = "ComputerHero";
}  // namespace spawndata

// Keys of the remote configuration.
namespace config {
inline constexpr std::string_view LatestVersion = "com_quorvale_halvicor_version";
}  // namespace config

// Remote calls between the devices of a room, by the component that receives them. A name added here
// must be registered with .remote() by its receiver (a test checks every one).
namespace rpc {
// battle controller
inline constexpr std::string_view AddScore = "AddScore";
inline constexpr std::string_view AddKill_Count = "AddKill_Count";
inline constexpr std::string_view Add_Gold = "Add_Gold";
inline constexpr std::string_view Win_VictoryDisplyed = "Win_VictoryDisplyed";
inline constexpr std::string_view ChangeIsOrderToBack_from_Local = "ChangeIsOrderToBack_from_Local";
// battle controller: items and buildings
inline constexpr std::string_view DrugItemEffect = "DrugItemEffect";
inline constexpr std::string_view ArrowItemEffect = "ArrowItemEffect";
inline constexpr std::string_view BombItemEffect = "BombItemEffect";
inline constexpr std::string_view RestoreCenter = "RestoreCenter";
inline constexpr std::string_view GoDongItemEffect = "GoDongItemEffect";
inline constexpr std::string_view CreatOur_Building = "CreatOur_Building";
inline constexpr std::string_view CreatEnemy_Building = "CreatEnemy_Building";
// commander's attack
inline constexpr std::string_view ShotProcessOnServer = "ShotProcessOnServer";
inline constexpr std::string_view ShotEffect_A_ProcessOnClients = "ShotEffect_A_ProcessOnClients";
inline constexpr std::string_view ShotEffect_B_ProcessOnClients = "ShotEffect_B_ProcessOnClients";
inline constexpr std::string_view ShotEffect_C_ProcessOnClients = "ShotEffect_C_ProcessOnClients";
// every living thing
inline constexpr std::string_view OnDamage = "OnDamage";
inline constexpr std::string_view RestoreHealth = "RestoreHealth";
inline constexpr std::string_view ApplyUpdatedHealth = "ApplyUpdatedHealth";
// spawned soldier or building
inline constexpr std::string_view Setup = "Setup";
inline constexpr std::string_view SetupLayer = "SetupLayer";
// spawner (and the battle controller: a refused building)
inline constexpr std::string_view DisplayUI_SpwanCenter = "DisplayUI_SpwanCenter";
inline constexpr std::string_view DisplayUI_SpwanFail = "DisplayUI_SpwanFail";

// Every name above with the class that receives it.
struct Receiver {
    std::string_view method;
    std::string_view receiver;
};
inline constexpr std::array<Receiver, 24> all = {{
    {AddScore, "GameManager"},
    {AddKill_Count, "GameManager"},
    {Add_Gold, "GameManager"},
    {Win_VictoryDisplyed, "GameManager"},
    {ChangeIsOrderToBack_from_Local, "GameManager"},
    {DrugItemEffect, "GameManager"},
    {ArrowItemEffect, "GameManager"},
    {BombItemEffect, "GameManager"},
    {RestoreCenter, "GameManager"},
    {GoDongItemEffect, "GameManager"},
    {CreatOur_Building, "GameManager"},
    {CreatEnemy_Building, "GameManager"},
    {DisplayUI_SpwanFail, "GameManager"},
    {ShotProcessOnServer, "Attack"},
    {ShotEffect_A_ProcessOnClients, "Attack"},
    {ShotEffect_B_ProcessOnClients, "Attack"},
    {ShotEffect_C_ProcessOnClients, "Attack"},
    {OnDamage, "LivingEntity"},
    {RestoreHealth, "LivingEntity"},
    {ApplyUpdatedHealth, "LivingEntity"},
    {Setup, "EnemyMulti"},
    {SetupLayer, "EnemyMulti"},
    {DisplayUI_SpwanCenter, "EnemySpawner"},
    {DisplayUI_SpwanFail, "EnemySpawner"},
}};
}  // namespace rpc

// The game's own names in the hosted services and on disk: the room service meets only clients with
// the same application id, region and game version; the data folder carries the game's name.
namespace build {
inline constexpr std::string_view ApplicationId = "halvicor";
inline constexpr std::string_view Region = "local";
inline constexpr std::string_view GameVersion = "1";
inline constexpr std::string_view DataFolder = "halvicor";
}  // namespace build

}  // namespace game
