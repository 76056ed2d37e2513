// Integer and float arithmetic that stays in range: sums, differences and products of int32 values
// that stop at the ends of the range instead of overflowing, and conversions from wider or floating
// values that clamp (NaN becomes a stated fallback). Numbers that come from outside the program
// (stored preferences, the save file, scene files, remote calls) go through these before they meet
// the game's arithmetic.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace hv::sat {

inline constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A 64-bit value clamped to the int32 range.
constexpr int32_t narrow(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, kMin, kMax));
}

constexpr int32_t add(int32_t a, int32_t b) {
    return narrow(int64_t{a} + int64_t{b});
}
constexpr int32_t sub(int32_t a, int32_t b) {
    return narrow(int64_t{a} - int64_t{b});
}
constexpr int32_t mul(int32_t a, int32_t b) {
    return narrow(int64_t{a} * int64_t{b});
}

// Truncation toward zero of a float or double, clamped to the int32 range; NaN gives `ifNaN`.
template <class F>
constexpr int32_t truncate(F value, int32_t ifNaN = 0) {
    static_assert(std::is_floating_point_v<F>);
    if (value != value) return ifNaN;
    // 2^31 is exact in every floating type; anything at or above it does not fit.
    if (value >= static_cast<F>(2147483648.0)) return kMax;
    if (value <= static_cast<F>(-2147483648.0)) return kMin;
    return static_cast<int32_t>(value);
}

// `v` clamped to [lo, hi].
constexpr int32_t clamp(int32_t v, int32_t lo, int32_t hi) {
    return std::clamp(v, lo, hi);
}

// A float clamped to [lo, hi]; NaN gives `ifNaN` (which the caller picks inside the range).
constexpr float clamp(float v, float lo, float hi, float ifNaN) {
    if (v != v) return ifNaN;
    return std::clamp(v, lo, hi);
}

// A finite float, or `ifNotFinite` for NaN and the infinities.
inline float finite(float v, float ifNotFinite = 0) {
    return std::isfinite(v) ? v : ifNotFinite;
}

}  // namespace hv::sat
