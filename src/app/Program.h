// The `halvicor` program: command line, then the game, a scenario script, the console or the
// asset check.
#pragma once

namespace hv::app {

int runProgram(int argc, char** argv);

}  // namespace hv::app
