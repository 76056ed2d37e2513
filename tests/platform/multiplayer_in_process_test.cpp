// The engine layer's own test program runs the multiplayer behaviour tests against the in-process
// hub; the server's runs them over the network.
#include "platform/multiplayer_recorder.h"

namespace hv::mptest {

std::vector<BackendKind> multiplayerBackends() {
    return {{"InProcess", [] { return std::make_shared<InProcessBackend>(); }}};
}

}  // namespace hv::mptest
