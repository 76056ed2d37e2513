// Registration of every reflected class of the game, by subsystem.
#pragma once

namespace hv {
class Registry;
}

namespace game {

// Registers the game's classes (after the engine's and the save data's; before finalize).
void registerGameTypes(hv::Registry& registry);

// The registry of the engine, the save data and the game: built on first use, read-only after.
const hv::Registry& gameRegistry();

}  // namespace game
