// The one way real values become integers. C++ leaves float-to-integer
// conversion undefined outside the target range, so every such conversion in
// the program goes through these helpers.
#pragma once

#include <bit>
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

// SaturateRound<I>(v) for a float v and a small unsigned I, with no branch
// and no floating-point compare, so that a loop over rows vectorises whatever
// the floating-point options. The clamp works on the bits: as unsigned
// integers they order the non-negative floats like their values, and every
// negative value, -0 and NaN lie above +inf's bits and become 0. On 0..max the
// truncation is the floor and x - floor(x) is exact (Sterbenz), so the
// half-up step is one more compare of bits. Same results as
// SaturateRound<I>(double(v)) for every float.
template <class I>
inline I SaturateRoundBranchless(float v) {
    static_assert(std::is_integral_v<I> && std::is_unsigned_v<I> && std::numeric_limits<I>::digits <= 24);
    constexpr std::uint32_t top = std::bit_cast<std::uint32_t>(static_cast<float>(std::numeric_limits<I>::max()));
    constexpr std::uint32_t infinity = 0x7f800000u, half = 0x3f000000u;
    std::uint32_t b = std::bit_cast<std::uint32_t>(v);
    b &= -std::uint32_t(b <= infinity);
    b = b < top ? b : top;
    const float x = std::bit_cast<float>(b);
    const std::int32_t t = static_cast<std::int32_t>(x);
    const std::uint32_t fraction = std::bit_cast<std::uint32_t>(x - static_cast<float>(t));
    return static_cast<I>(t + std::int32_t(fraction >= half));
}

}  // namespace ubrix
