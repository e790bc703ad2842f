// The profiler's recomputation steps as functions over plain arrays: sampling
// the image along a profile's grid through the value LUT, smoothing, detrend,
// derivative, running sum, spectrum magnitude and the five statistics.
#pragma once

#include <cstdint>

#include "foundation/array2d.h"
#include "foundation/image.h"
#include "foundation/vector.h"

namespace profiler {

// One value per column i of the grid: with one row, lut[pixel at the
// truncated point]; otherwise the mean of lut[pixel] over the column's points
// inside the image, 0 when none is. raw gets grid.width values.
void SampleProfile(const ip::RasterImage<unsigned short>& image, const ip::Lut<unsigned short, unsigned short>& lut,
                   const ubrix::array2d<ip::point<float> >& grid, ubrix::vector<float>* raw);

// Centred running mean with the window min(n, smooth) (1 copies); smooth 0
// copies as well. values becomes n floats.
void SmoothProfile(const ubrix::vector<float>& raw, std::uint32_t smooth, ubrix::vector<float>* values);

// Subtracts the line through the means of the first and last max(n / 10, 2)
// values; nothing for n <= 2.
void SubtractTrend(float* v, std::uint32_t n);
// Forward differences, the last one repeated; nothing for n <= 1.
void Differentiate(float* v, std::uint32_t n);
// Running sum.
void Integrate(float* v, std::uint32_t n);
// |X_k| / n for k = 0 .. n / 2 of the real transform (FFTW_ESTIMATE plan and
// buffer released on every path); values becomes n / 2 + 1 floats. Nothing
// for no values.
void SpectrumMagnitude(ubrix::vector<float>* values);

struct ValueStatistics {
    float min = 0, max = 0, median = 0, mean = 0, std = 0;
};
// All 0 for no values.
ValueStatistics ComputeStatistics(const float* v, std::uint32_t n);

// The value at a fractional index between two values (the last value at the
// last index); the index must lie within 0 .. n - 1.
float ValueAtIndex(const float* v, std::uint32_t n, float index);

}  // namespace profiler
