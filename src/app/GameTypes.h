// What the program puts together around the game's registry: the systems plugged into each
// device's world, and the console commands of those systems.
#pragma once

#include <string>

#include "platform/console/Console.h"
#include "platform/console/Session.h"
#include "platform/reflect/Registry.h"

namespace hv::app {

// Builds a device's world with its systems (physics, navigation, the process's hosted services).
// `desktopBrowser`: links open in the desktop's browser (else they are only recorded).
// `desktopSecrets`: devices keep secrets in the desktop's secret service (not for scripted runs,
// which must leave the player's own keyring alone).
// `server`: HOST:PORT of a halvicor-server for the rooms (empty: the in-process hub).
console::Session::WorldFactory makeWorldFactory(const Registry& registry, bool desktopBrowser = false,
                                                bool desktopSecrets = false, std::string server = {});
// Console commands and globals of the systems in this build.
void installConsoleExtensions(console::Console& console);

}  // namespace hv::app
