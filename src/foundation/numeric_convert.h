// The one way real values become integers. C++ leaves float-to-integer
// conversion undefined outside the target range, so every such conversion in
// the program goes through these helpers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace ubrix {

// Truncates toward zero to a 64-bit signed integer; NaN, +-inf and |v| >= 2^63 give 0.
inline std::int64_t TruncateToInt64(double v) {
    if (!(std::fabs(v) < 9223372036854775808.0)) return 0;  // also catches NaN
    return static_cast<std::int64_t>(v);
}

// Truncates toward zero and keeps the low bits of the unsigned integer type I
// (the wrap-around of a 16-bit or 8-bit store); non-finite or huge values give 0.
template <class I>
inline I TruncateToLowBits(double v) {
    static_assert(std::is_integral_v<I>);
    return static_cast<I>(static_cast<std::uint64_t>(TruncateToInt64(v)));
}

// Truncates toward zero and clamps into I's range; NaN gives 0.
template <class I>
inline I SaturateCast(double v) {
    static_assert(std::is_integral_v<I>);
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (v >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// Rounds half up (floor(v + 0.5)) and clamps into I's range; NaN gives 0.
template <class I>
inline I SaturateRound(double v) {
    return SaturateCast<I>(std::floor(v + 0.5));
}

}  // namespace ubrix
