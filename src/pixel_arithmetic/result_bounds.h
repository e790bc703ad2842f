// Whether every result of an operation is a finite float, shown from the range
// of its operand alone: the random field is bounded, an image operand is
// measured once; only where this fails are the results checked one by one.
#pragma once

namespace pixel_arithmetic {

// What is known of the operand values v.
struct OperandRange {
    double max_abs = 0;          // the largest |v|
    double min_abs_nonzero = 0;  // the smallest |v| other than 0; 0 when every v is 0
};

// The bounds of the deviates GaussianNoise returns, found by trying every
// pair of 15-bit draws: the largest |d| is 5.8072004, the smallest other than
// 0 is 4.7689537e-7 (0 itself comes from pairs whose sum of squares rounds to 1).
inline constexpr double kDeviateMaxAbs = 5.81;
inline constexpr double kDeviateMinAbsNonzero = 4.7e-7;

// The range of float(d x sigma) over those deviates, for a finite sigma.
OperandRange RandomFieldRange(float sigma);

// True when, for every pixel value 0..65535 and every v within the range, v,
// r and V are finite floats. The scale and the offset are finite.
bool ResultsFit(int op, const OperandRange& range, float scale, float offset);

}  // namespace pixel_arithmetic
