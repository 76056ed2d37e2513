// The console commands that use the screen as a player would: press, toggle, slider, dropdown,
// type and axis. A control that is hidden, disabled or not interactable does nothing and the line
// says so (that is not a failure); a selector that matches nothing, or an object without such a
// control, fails the line.
#pragma once

namespace hv::console {
class Console;
}

namespace hv {

void installUiConsoleCommands(console::Console& console);

}  // namespace hv
