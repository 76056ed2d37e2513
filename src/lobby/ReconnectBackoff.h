// When to try the room service again after the connection was lost: the first retry at once, then
// after a delay that doubles with every further failure up to a cap, each delay shortened by a random
// part (jitter) so that many devices cut off together do not come back together. A connection that
// succeeds starts the series again.
#pragma once

#include <cstdint>

namespace hv {
class Random;
}

namespace game {

class ReconnectBackoff {
public:
    static constexpr float kFirstDelay = 1.0f;  // seconds before the second retry
    static constexpr float kMaxDelay = 30.0f;
    // Each delay is drawn from [(1 - kJitter) x d, d].
    static constexpr float kJitter = 0.25f;

    // Seconds to wait before the next retry (0 for the first); counts the failure.
    float nextDelay(hv::Random& random);
    // The delay before jitter for the n-th retry (from 0).
    static float ceiling(int32_t retry);
    void reset() { failures_ = 0; }
    int32_t failures() const { return failures_; }

private:
    int32_t failures_ = 0;
};

}  // namespace game
