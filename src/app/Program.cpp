#include "app/Program.h"

namespace hv::app {

int runProgram(int, char**) { return 0; }

}  // namespace hv::app
