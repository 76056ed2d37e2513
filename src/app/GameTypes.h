// What the program puts together: every reflected class of the engine and the game, the systems
// plugged into each device's world, and the console commands of those systems.
#pragma once

#include "platform/console/Console.h"
#include "platform/console/Session.h"
#include "platform/reflect/Registry.h"

namespace hv::app {

// Registers every class of the engine and the game. The registry is built once and read-only after.
void registerAllTypes(Registry& registry);
// The program's registry (built on first use, then read-only).
const Registry& gameRegistry();
// Builds a device's world with its systems.
console::Session::WorldFactory makeWorldFactory(const Registry& registry);
// Console commands and globals of the systems in this build.
void installConsoleExtensions(console::Console& console);

}  // namespace hv::app
