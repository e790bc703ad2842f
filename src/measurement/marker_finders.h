// The finders that place the profiler's two markers on radiographic features:
// pipe diameters, wall thickness and edge unsharpness between two levels.
#pragma once

#include <cstdint>

namespace measurement {

// Each needs at least 8 values and gives its results as fractional sample
// indices; a null result pointer is skipped. Results are written only when the
// function returns true.
bool FindOuterDiameter(const float* v, std::uint32_t n, float* first, float* second);
bool FindInnerDiameter(const float* v, std::uint32_t n, float* first, float* second);
// True whenever the minimum lies within the middle 80 % of the profile; the
// second result (the outer edge) is then -1 when no edge was found.
bool FindWallThickness(const float* v, std::uint32_t n, float* first, float* second);
bool FindEdgeLevels(const float* v, std::uint32_t n, double low_fraction, bool extrapolate_low, float* low,
                    double high_fraction, bool extrapolate_high, float* high);

}  // namespace measurement
