#include "platform/services/net/Transport.h"

#include <enet/enet.h>

#include <cstdlib>

namespace hv::net {

bool transportReady() {
    // ENet keeps one global state; it is set up once for the process.
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

}  // namespace hv::net
