// The slowing of failed sign-ins per network address, beside the per-account slowing of the account
// store: one address that guesses at many accounts waits longer and longer between attempts.
// Kept in memory; every method may be called from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace hv::server {

class AddressThrottle {
public:
    // Failures of one address allowed before the waits begin (players mistype; a household shares an
    // address); then 1 s doubling up to 15 minutes. An hour without failures forgets the address.
    static constexpr int32_t kFreeFailures = 20;
    static constexpr int64_t kFirstWaitSeconds = 1;
    static constexpr int64_t kLongestWaitSeconds = 15 * 60;
    static constexpr int64_t kForgetAfterSeconds = 60 * 60;
    // Addresses remembered at most; the oldest are forgotten first.
    static constexpr std::size_t kMaxAddresses = 100'000;

    // Seconds the address must still wait before a sign-in is tried (0: go ahead).
    int64_t waitFor(const std::string& address, int64_t now);
    void failed(const std::string& address, int64_t now);
    std::size_t size() const;

private:
    struct Entry {
        int64_t failures = 0;
        int64_t last = 0;
        int64_t retryAfter = 0;
    };
    void pruneLocked(int64_t now);

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace hv::server
