// Grey-value statistics of a pixel rectangle through the value LUT: mean,
// sample deviation, median, and the signal-to-noise ratio along the lines of a
// window after EN 14784 (median of line means over median of line deviations,
// optionally normalised by the basic spatial resolution).
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "measurement/pixel_rect.h"

namespace measurement {

using ValueLut = ip::Lut<unsigned short, unsigned short>;
using Image16 = ip::RasterImage<unsigned short>;

// Each takes the values lut[v] of the pixels, or the raw values for a null
// LUT, and fails (false, output unchanged) unless the rectangle lies wholly
// inside the image.
bool MeanInRect(const Image16& image, const PixelRect& rect, const ValueLut* lut, double* mean);
// sqrt(sum (x - mean)^2 / (count - 1)); 0 for a single pixel.
bool StdevInRect(const Image16& image, const PixelRect& rect, const ValueLut* lut, double mean, double* stdev);
// The value at index count / 2 of the sorted values (the upper middle for an even count).
bool MedianInRect(const Image16& image, const PixelRect& rect, const ValueLut* lut, std::uint16_t* median);

// The EN 14784 correction of a standard deviation over a line of n samples:
// 0 below 1 sample, 1 from 210 on, a tabulated ramp between.
float SnrStdevCorrection(std::int64_t n);

// Every value is -1 when it could not be computed.
struct LineSnr {
    float median_line_mean = -1;
    float median_line_stdev = -1;
    float unnormalised_snr = -1;
    float normalised_snr = -1;  // needs a basic spatial resolution > 0
};

// The lines are the rows of the rectangle (horizontal) or its columns; lines
// outside the image are left out. srb_mm is the basic spatial resolution.
LineSnr ComputeLineSnr(const Image16& image, const PixelRect& rect, const ValueLut* lut, bool horizontal,
                       float srb_mm);

// Everything the statistics window shows, in one pass over the window.
struct WindowStatistics {
    std::uint64_t samples = 0;
    std::uint16_t min = 0;
    std::uint16_t median = 0;
    std::uint16_t max = 0;
    double mean = 0;
    double stdev = 0;
    LineSnr snr;  // along the rows
};

// False (result unchanged) unless the rectangle lies wholly inside the image.
bool ComputeWindowStatistics(const Image16& image, const PixelRect& rect, const ValueLut* lut, float srb_mm,
                             WindowStatistics* result);

}  // namespace measurement
