// The console's `net` command and `Net.*` globals: driving a device's multiplayer client directly,
// as the lobby would.
#pragma once

#include "platform/console/Console.h"

namespace hv {

void installNetConsole(console::Console& console);

}  // namespace hv
