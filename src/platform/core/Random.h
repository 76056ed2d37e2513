// The random numbers of one world: a seeded PCG32 generator (XSH-RR output, 64-bit state) whose
// sequence is the same on every compiler and library, so two devices given one seed agree.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace hv {

class Random {
public:
    static constexpr uint64_t kDefaultSeed = 0x853c49e6748fea9bULL;
    static constexpr uint64_t kDefaultStream = 0xda3e39cb94b95bdbULL;

    Random() { seed(kDefaultSeed); }
    explicit Random(uint64_t seedValue, uint64_t stream = kDefaultStream) { seed(seedValue, stream); }

    // Restarts the sequence; `stream` picks one of 2^63 independent sequences for the same seed.
    void seed(uint64_t seedValue, uint64_t stream = kDefaultStream);

    // The next raw 32-bit output.
    uint32_t nextU32();

    // Uniform in [0, 1], both ends included.
    float value() { return unitFromBits(nextU32()); }
    // Uniform between a and b, both ends included (either order).
    float range(float a, float b) { return rangeFromBits(nextU32(), a, b); }
    // Uniform in [a, b): never b; a when b <= a.
    int32_t range(int32_t a, int32_t b) { return rangeFromBits(nextU32(), a, b); }

    // Uniform in the solid ball of radius 1.
    Vec3 insideUnitSphere();
    // Uniform on the sphere of radius 1.
    Vec3 onUnitSphere();

    // How one raw output maps to each kind of number: every draw goes through these.
    static float unitFromBits(uint32_t raw);
    static float rangeFromBits(uint32_t raw, float a, float b);
    static int32_t rangeFromBits(uint32_t raw, int32_t a, int32_t b);

    struct State {
        uint64_t state = 0;
        uint64_t increment = 0;
        bool operator==(const State&) const = default;
    };
    // The whole generator, to copy a sequence's position or hash it in a determinism check.
    State state() const { return {state_, inc_}; }
    void setState(State s) {
        state_ = s.state;
        inc_ = s.increment | 1u;
    }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
};

}  // namespace hv
