#include "pixel_arithmetic/result_bounds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pixel_arithmetic/pixel_rule.h"

namespace pixel_arithmetic {

namespace {

// Room for the roundings between the bound and the float: v, r and V are each
// rounded once (a relative 2^-24 at most) and the bound's own arithmetic.
constexpr double kMargin = 1.0 + 0x1p-20;
constexpr double kLargestPixel = 65535.0;

}  // namespace

OperandRange RandomFieldRange(float sigma) {
    const double s = std::fabs(double(sigma));
    OperandRange range;
    range.max_abs = kDeviateMaxAbs * s;
    // Among the normal floats the rounding is relative; a product that may be
    // denormal may round to 0 (the divide rule's case) or to any denormal, so
    // only the smallest float other than 0 bounds it.
    if (s > 0) {
        const double smallest = kDeviateMinAbsNonzero * s / kMargin;
        range.min_abs_nonzero = smallest >= double(FLT_MIN) ? smallest : double(FLT_TRUE_MIN);
    }
    return range;
}

bool ResultsFit(int op, const OperandRange& range, float scale, float offset) {
    const double a = range.max_abs;
    double r = 0;  // bound of |r|
    switch (op) {
        case kSet: r = a; break;
        case kAdd:
        case kSubstract:
        case kDifference: r = kLargestPixel + a; break;
        case kMultiply: r = kLargestPixel * a; break;
        case kDivide:
            r = range.min_abs_nonzero > 0 ? std::max(kLargestPixel, kLargestPixel / range.min_abs_nonzero)
                                          : kLargestPixel;
            break;
        case kMin:
        case kMax: r = std::max(kLargestPixel, a); break;
        default: return false;
    }
    const double v_bound = a * kMargin;
    const double r_bound = r * kMargin;
    const double normalized = (r_bound * std::fabs(double(scale)) + std::fabs(double(offset))) * kMargin;
    return v_bound <= FLT_MAX && r_bound <= FLT_MAX && normalized <= FLT_MAX;
}

}  // namespace pixel_arithmetic
