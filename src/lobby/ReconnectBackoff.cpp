#include "lobby/ReconnectBackoff.h"

#include <algorithm>

#include "platform/core/Random.h"

namespace game {

float ReconnectBackoff::ceiling(int32_t retry) {
    if (retry <= 0) return 0;
    float d = kFirstDelay;
    // Doubling stops at the cap, so a long outage cannot overflow the delay.
    for (int32_t i = 1; i < retry && d < kMaxDelay; ++i)
        d *= 2;
    return std::min(d, kMaxDelay);
}

float ReconnectBackoff::nextDelay(hv::Random& random) {
    const float top = ceiling(failures_);
    if (failures_ < INT32_MAX) ++failures_;
    if (top <= 0) return 0;
    return top * (1 - kJitter * random.value());
}

}  // namespace game
