// The rule of pixel arithmetic for one pixel: the operation on the pixel value
// p and the operand v, the normalisation, rounding half up and the clamp to 16 bits.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/numeric_convert.h"

namespace pixel_arithmetic {

// The operation codes: the indexes of the command's operation words.
enum PixelOp : int { kSet = 0, kAdd, kSubstract, kMultiply, kDivide, kMin, kMax, kDifference };
inline constexpr int kPixelOpCount = 8;

inline bool KnownPixelOp(int op) { return op >= 0 && op < kPixelOpCount; }

// The smallest double whose rounding to float is infinite (2^128 - 2^103, a
// tie that rounds to the even infinity); every double below it in magnitude
// rounds to a finite float.
inline constexpr double kFloatRoundingLimit = 0x1.ffffffp+127;

// r of a known operation. One float operation is correctly rounded, which is
// the exact result rounded once; the double result rounded to float is the
// same, since a double holds more than 2 x 24 + 2 bits (no harm from the
// double rounding of + - x /). Overflow gives an infinity, a NaN operand a NaN.
template <int Op>
inline float OperationResult(float p, float v) {
    if constexpr (Op == kSet) return v;
    if constexpr (Op == kAdd) return p + v;
    if constexpr (Op == kSubstract) return p - v;
    if constexpr (Op == kMultiply) return p * v;
    // A zero divisor of either sign: 65535 for a pixel other than 0, else 0.
    // The divisor is replaced, not used, so no division by zero is made.
    if constexpr (Op == kDivide) return v == 0.0f ? (p != 0.0f ? 65535.0f : 0.0f) : p / (v == 0.0f ? 1.0f : v);
    if constexpr (Op == kMin) return v >= p ? p : v;
    if constexpr (Op == kMax) return p >= v ? p : v;
    // |p - v|: round to nearest is symmetric, so p - v and v - p differ only in sign.
    if constexpr (Op == kDifference) return std::fabs(p - v);
}

// V = r x scale + offset in double, rounded once to float.
inline double NormalizedUnrounded(float r, double scale, double offset) { return double(r) * scale + offset; }

// The stored pixel of a normalised value: rounded half up (floor(V) + 1 when
// V - floor(V) >= 0.5), then clamped to 0..65535 (NaN gives 0). Rounding is
// monotone, so the branch-free saturation, which clamps first, gives the same
// pixel and lets the rows vectorise.
inline std::uint16_t StoredPixel(float V) { return ubrix::SaturateRoundBranchless<std::uint16_t>(V); }

// The whole rule; false, with *out untouched, when r or V is not finite.
template <int Op>
inline bool ApplyPixelRule(float p, float v, double scale, double offset, std::uint16_t* out) {
    const float r = OperationResult<Op>(p, v);
    if (!std::isfinite(r)) return false;
    const double V = NormalizedUnrounded(r, scale, offset);
    if (!(std::fabs(V) < kFloatRoundingLimit)) return false;
    *out = StoredPixel(float(V));
    return true;
}

// The same for an operation code that may be unknown (false for it).
inline bool ApplyPixelRule(int op, float p, float v, double scale, double offset, std::uint16_t* out) {
    switch (op) {
        case kSet: return ApplyPixelRule<kSet>(p, v, scale, offset, out);
        case kAdd: return ApplyPixelRule<kAdd>(p, v, scale, offset, out);
        case kSubstract: return ApplyPixelRule<kSubstract>(p, v, scale, offset, out);
        case kMultiply: return ApplyPixelRule<kMultiply>(p, v, scale, offset, out);
        case kDivide: return ApplyPixelRule<kDivide>(p, v, scale, offset, out);
        case kMin: return ApplyPixelRule<kMin>(p, v, scale, offset, out);
        case kMax: return ApplyPixelRule<kMax>(p, v, scale, offset, out);
        case kDifference: return ApplyPixelRule<kDifference>(p, v, scale, offset, out);
        default: return false;
    }
}

}  // namespace pixel_arithmetic
