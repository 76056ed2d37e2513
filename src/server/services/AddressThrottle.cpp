/*
 * Counts failed sign-ins per address and turns the count into a growing wait. No method takes a
 * success, so a count ends by an hour without failures or by the pruning of a full map. One mutex
 * guards the map.
 */
#include "server/services/AddressThrottle.h"

#include <algorithm>
#include <vector>

namespace hv::server {

int64_t AddressThrottle::waitFor(const std::string& address, int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(address);
    if (it == entries_.end()) return 0;
    if (now - it->second.last >= kForgetAfterSeconds) {
        entries_.erase(it);
        return 0;
    }
    return std::max<int64_t>(0, it->second.retryAfter - now);
}

void AddressThrottle::failed(const std::string& address, int64_t now) {
    std::lock_guard lock(mutex_);
    // Only a new address can grow the map, so a known one never sets off the pruning.
    if (entries_.size() >= kMaxAddresses && !entries_.count(address)) pruneLocked(now);
    Entry& e = entries_[address];
    if (now - e.last >= kForgetAfterSeconds) e = Entry{};
    e.failures = std::min<int64_t>(e.failures + 1, 1'000'000);
    e.last = now;
    if (e.failures >= kFreeFailures) {
        // The 20th failure waits 1 s, the 21st 2 s, the 29th 512 s; the 30th would wait 1024 s and
        // is cut to 900. The bound of 20 keeps the shift in range.
        const int64_t doublings = std::min<int64_t>(e.failures - kFreeFailures, 20);
        e.retryAfter = now + std::min(kFirstWaitSeconds << doublings, kLongestWaitSeconds);
    }
}

std::size_t AddressThrottle::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// The caller holds mutex_, which is not recursive.
void AddressThrottle::pruneLocked(int64_t now) {
    for (auto it = entries_.begin(); it != entries_.end();)
        it = now - it->second.last >= kForgetAfterSeconds ? entries_.erase(it) : std::next(it);
    // Still full: forget the quietest half.
    if (entries_.size() >= kMaxAddresses) {
        std::vector<int64_t> lasts;
        lasts.reserve(entries_.size());
        for (const auto& [a, e] : entries_)
            lasts.push_back(e.last);
        std::nth_element(lasts.begin(), lasts.begin() + static_cast<std::ptrdiff_t>(lasts.size() / 2),
                         lasts.end());
        // Entries as old as the median go too: with last times 1, 2, 3, 4 the cut is 3 and only 4
        // stays.
        const int64_t cut = lasts[lasts.size() / 2];
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.last <= cut ? entries_.erase(it) : std::next(it);
    }
}

}  // namespace hv::server
