// The `halvicor` program: command line, then the game, a scenario script, the console or the
// asset check.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace hv::app {

int runProgram(int argc, char** argv);
// The same with the arguments after the program name and the streams given. A fault of the command
// line prints the fault and the usage to `err` and gives 2. `prompt` shows "> " at the console.
int runProgram(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err,
               bool prompt = false);

}  // namespace hv::app
