#include "platform/core/Random.h"

#include <algorithm>

namespace hv {

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr double kMaxRaw = 4294967295.0;
}  // namespace

void Random::seed(uint64_t seedValue, uint64_t stream) {
    state_ = 0;
    inc_ = (stream << 1u) | 1u;
    nextU32();
    state_ += seedValue;
    nextU32();
}

uint32_t Random::nextU32() {
    uint64_t old = state_;
    state_ = old * kMultiplier + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// The arithmetic is done in double, each step correctly rounded, so results do not depend on the
// platform (the project builds in ISO mode, where the compiler does not fuse multiply and add).
float Random::unitFromBits(uint32_t raw) {
    return static_cast<float>(static_cast<double>(raw) / kMaxRaw);
}

float Random::rangeFromBits(uint32_t raw, float a, float b) {
    double t = static_cast<double>(raw) / kMaxRaw;
    // The weighted sum gives exactly a at t = 0 and exactly b at t = 1; a + (b - a) * t need not.
    double x = static_cast<double>(a) * (1.0 - t) + static_cast<double>(b) * t;
    float r = static_cast<float>(x);
    return std::clamp(r, std::min(a, b), std::max(a, b));
}

int32_t Random::rangeFromBits(uint32_t raw, int32_t a, int32_t b) {
    if (b <= a) return a;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    // Multiply-and-shift maps [0, 2^32) onto [0, span) with at most span / 2^32 bias, never span.
    uint64_t offset = (static_cast<uint64_t>(raw) * span) >> 32u;
    return static_cast<int32_t>(static_cast<int64_t>(a) + static_cast<int64_t>(offset));
}

Vec3 Random::insideUnitSphere() {
    // Rejection from the cube keeps the distribution uniform; about half of all tries are kept.
    for (;;) {
        Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.sqrLength() <= 1.0f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 p = insideUnitSphere();
        float len2 = p.sqrLength();
        // Points very near the centre would give a poorly defined direction.
        if (len2 > 1e-6f) return p / std::sqrt(len2);
    }
}

}  // namespace hv
