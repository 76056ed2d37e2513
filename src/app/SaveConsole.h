// The console's view of a device's save file: the `savefile` command and the `Save.FIELD` global,
// both reading the file afresh from disk.
#pragma once

#include "platform/console/Console.h"

namespace hv::app {

void installSaveConsole(console::Console& console);

}  // namespace hv::app
