// libFuzzer target for the services' request/response decoder: any input is either refused with a
// reason that points inside it, or decoded into a message that encodes back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/net/ServiceProtocol.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks the direction's limit, as each side reads with its own.
    const std::size_t limit =
        (size > 0 && (data[0] & 1)) ? hv::net::kMaxAnswerBytes : hv::net::kMaxRequestBytes;
    const std::string_view body = size > 0 ? bytes.substr(1) : bytes;
    const hv::net::ServiceDecodeResult r = hv::net::decodeService(body, limit);
    if (!r.ok()) {
        check(!r.error.empty() && r.errorOffset <= body.size());
        return 0;
    }
    std::string why;
    const std::string again = hv::net::encodeService(r.message, &why);
    check(why.empty() && again.size() == body.size() + hv::net::kFrameHeaderBytes &&
          std::string_view(again).substr(hv::net::kFrameHeaderBytes) == body);
    return 0;
}
