// Rounding half up to an integer, the rule of line sampling, marker positions,
// overlay drawing and the filters' conversion back to pixels.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/numeric_convert.h"

// floor(v), plus 1 when v - floor(v) >= 0.5, truncated to int (-0.5 gives 0,
// 2.5 gives 3). Out-of-range values saturate and NaN gives 0, so no caller can
// reach an undefined conversion.
inline int RoundHalfUp(double v) {
    const double f = std::floor(v);
    return ubrix::SaturateCast<int>(v - f >= 0.5 ? f + 1.0 : f);
}
