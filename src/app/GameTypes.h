// What the program puts together around the game's registry: the systems plugged into each
// device's world, and the console commands of those systems.
#pragma once

#include <optional>

#include "platform/console/Console.h"
#include "platform/console/Session.h"
#include "platform/reflect/Registry.h"
#include "platform/services/net/ServiceConnection.h"

namespace hv::app {

// Builds a device's world with its systems (physics, navigation, the process's hosted services).
// `desktopBrowser`: links open in the desktop's browser (else they are only recorded).
// `desktopSecrets`: devices keep secrets in the desktop's secret service (not for scripted runs,
// which must leave the player's own keyring alone). `server`: online rooms, accounts, leaderboards
// and remote configuration from halvicor-server.
console::Session::WorldFactory makeWorldFactory(const Registry& registry, bool desktopBrowser = false,
                                                bool desktopSecrets = false,
                                                std::optional<net::ServiceEndpoint> server = {});
// Console commands and globals of the systems in this build.
void installConsoleExtensions(console::Console& console);

}  // namespace hv::app
