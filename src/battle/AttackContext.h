// What the hero's components read from the battle around them: the mode, the commander's level,
// the local player's progress record, the outcome and the waiting panel. Every read has a fallback
// for a hero that starts outside a battle scene.
#pragma once

#include <cstdint>

namespace hv {
class GameObject;
class World;
}  // namespace hv

namespace game {

struct GameData;

namespace commander {

// The battle controller's single-player flag; the stored IsSinglePlay when there is no controller.
bool isSinglePlayBattle(hv::World& world);
// Not single-player and in a room of the multiplayer service.
bool isOnlineBattle(hv::World& world);
// The battle controller's level_Count, or 1 when there is no controller.
int32_t battleLevel(hv::World& world);
// The local player's progress record held by the battle controller; null when there is none.
const GameData* localGameData(hv::World& world);
bool isBattleOver(hv::World& world);
// The battle screen's waiting panel is showing.
bool isWaitingPanelShowing(hv::World& world);
// The object's network identity belongs to this device (an object without one is this device's).
bool ownedHere(const hv::GameObject& object);
// A hero that no player steers: marked in the scene (an allied or enemy hero of a single-player
// stage) or spawned as the practice opponent.
bool isComputerControlled(const hv::GameObject& hero);
// The hero is this device's commander in an online battle: owned here and steered by the player.
bool isOwnCommander(const hv::GameObject& hero);

}  // namespace commander
}  // namespace game
