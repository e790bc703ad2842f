// The one way a read or typed real number becomes a float: rounded to the
// nearest float, so that the largest float written with nine digits reads
// back as itself, and without C++'s undefined narrowing beyond the range.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

namespace ubrix {

// FLT_MAX plus half the spacing of the largest floats: a value below it in
// magnitude rounds to a finite float; one at it (a tie, to even) or beyond
// rounds to infinity. Exact in double and long double.
inline constexpr double kFiniteFloatRoundingLimit = double(FLT_MAX) + 0x1p103;

// True when v rounds to nearest to a finite float (3.4028235e+38, just above
// FLT_MAX, does); false for NaN, the infinities and what lies beyond.
template <class Real>
inline bool RoundsToFiniteFloat(Real v) {
    static_assert(std::is_same_v<Real, double> || std::is_same_v<Real, long double>);
    return std::fabs(v) < Real(kFiniteFloatRoundingLimit);
}

// v rounded to the nearest float; beyond the finite range the infinity of
// its sign, NaN as NaN, as the FPU's narrowing gives them.
template <class Real>
inline float NarrowToFloat(Real v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (!RoundsToFiniteFloat(v))
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    if (v > Real(FLT_MAX)) return FLT_MAX;  // below the limit: rounds down to it
    if (v < -Real(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(v);
}

// The float that v rounds to, or def when that is no finite float.
template <class Real>
inline float FiniteFloatOr(Real v, float def) {
    return RoundsToFiniteFloat(v) ? NarrowToFloat(v) : def;
}

}  // namespace ubrix
