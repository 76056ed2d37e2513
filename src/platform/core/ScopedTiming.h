// Adds the real time of a scope to one of the world's named timings, while the world's timing is on
// (benchmarks turn it on); otherwise it costs one test of a flag.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/core/World.h"

namespace hv {

class ScopedTiming {
public:
    ScopedTiming(World& world, std::string_view name) : world_(world.timingEnabled() ? &world : nullptr) {
        if (!world_) return;
        index_ = world_->namedTimingIndex(name);
        start_ = std::chrono::steady_clock::now();
    }
    ~ScopedTiming() {
        if (world_)
            world_->addNamedTiming(
                index_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
    }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    World* world_;
    size_t index_ = 0;
    std::chrono::steady_clock::time_point start_{};
};

}  // namespace hv
