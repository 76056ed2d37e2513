// The clock of one world: scaled game time, real time, the fixed step and the global time scale.
#pragma once

#include <cstdint>

namespace hv {

struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;
    // A frame longer than this advances game time by this much only, so a stall cannot start a
    // spiral of fixed steps.
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
    // The time scale takes finite values from 0 (paused) to this (fast-forward).
    static constexpr float kMaxTimeScale = 100.0f;
    // At most this many fixed steps run in one frame; the steps due beyond it are dropped (game time
    // goes on without them), so a long frame at a high time scale cannot stall the next ones.
    static constexpr int kMaxFixedStepsPerFrame = 200;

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
