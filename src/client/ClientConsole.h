// The console's `shot FILE [WIDTHxHEIGHT]`: the current device's frame as a PNG, rendered offscreen
// by the software rasteriser (1280x720 unless a size is given).
#pragma once

namespace hv::console {
class Console;
}

namespace hv::client {

void installClientConsole(console::Console& console);

}  // namespace hv::client
