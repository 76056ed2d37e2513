// Per-peer limits of the server: how many messages and how many bytes one connection may send each
// second. Each limit is a bucket that holds one second's worth and refills continuously, so a short
// burst passes while a steady flood does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hv::server {

// The defaults leave room for the master of a large online battle: it streams every soldier it owns
// at the send rate and reports the nurses' heals as calls, about 300 messages and 18 KB a second with
// 20 soldiers on the field and 900 messages and 50 KB with 60.
struct RateLimits {
    double messagesPerSecond = 4000;
    double bytesPerSecond = 512 * 1024;
};

class PeerRateLimit {
public:
    explicit PeerRateLimit(RateLimits limits, double nowSeconds = 0);

    // Takes one message of the given size at the given time (seconds, never going back). False when
    // it breaks a limit; reason() then says which, for the disconnect message and the log.
    bool admit(std::size_t bytes, double nowSeconds);
    const std::string& reason() const { return reason_; }

private:
    void refill(double nowSeconds);

    RateLimits limits_;
    double messages_;
    double bytes_;
    double last_;
    std::string reason_;
};

}  // namespace hv::server
