/*
 * Meters one peer's messages and bytes in two buckets that start full. admit first refills both
 * for the time passed, then tests them in turn. It takes from them only when both suffice, so a
 * refused message costs nothing.
 */
#include "server/PeerRateLimit.h"

#include <algorithm>
#include <cmath>

namespace hv::server {

PeerRateLimit::PeerRateLimit(RateLimits limits, double nowSeconds)
    : limits_(limits),
      messages_(limits.messagesPerSecond),
      bytes_(limits.bytesPerSecond),
      last_(nowSeconds) {}

void PeerRateLimit::refill(double nowSeconds) {
    // A clock that stands still or goes back refills nothing.
    const double elapsed = std::isfinite(nowSeconds) ? std::max(0.0, nowSeconds - last_) : 0.0;
    // last_ moves only forward; after a backward step the same span would otherwise be refilled
    // twice.
    if (elapsed > 0) last_ = nowSeconds;
    messages_ = std::min(limits_.messagesPerSecond, messages_ + elapsed * limits_.messagesPerSecond);
    bytes_ = std::min(limits_.bytesPerSecond, bytes_ + elapsed * limits_.bytesPerSecond);
}

bool PeerRateLimit::admit(std::size_t bytes, double nowSeconds) {
    refill(nowSeconds);
    if (messages_ < 1) {
        reason_ = "more than " + std::to_string(static_cast<long long>(limits_.messagesPerSecond)) +
                  " messages per second";
        return false;
    }
    // The bucket never holds more than bytesPerSecond, so a message larger than that is refused
    // even after a long silence.
    if (static_cast<double>(bytes) > bytes_) {
        reason_ = "more than " + std::to_string(static_cast<long long>(limits_.bytesPerSecond)) +
                  " bytes per second";
        return false;
    }
    messages_ -= 1;
    bytes_ -= static_cast<double>(bytes);
    return true;
}

}  // namespace hv::server
