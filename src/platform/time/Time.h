// The clock of one world: scaled game time, real time, the fixed step and the global time scale.
#pragma once

#include <cstdint>

namespace hv {

struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;
    // A frame longer than this advances game time by this much only, so a stall cannot start a
    // spiral of fixed steps.
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

    double time = 0;          // scaled game time at the start of this frame
    double unscaledTime = 0;  // real time at the start of this frame
    double fixedTime = 0;     // scaled time of the current or last fixed step
    float deltaTime = 0;      // scaled duration of this frame (the fixed step inside fixed steps)
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace hv
