// libFuzzer target for the network message decoder: any input is either refused with a reason that
// points inside it, or decoded into a message that encodes back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/net/Protocol.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const hv::net::DecodeResult r = hv::net::decode(bytes);
    if (!r) {
        check(!r.error.what.empty() && r.error.offset <= size);
        return 0;
    }
    std::string why;
    const std::string again = hv::net::encode(r.message, {}, &why);
    check(why.empty() && again == bytes);
    return 0;
}
