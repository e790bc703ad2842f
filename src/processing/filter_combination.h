// How a filtered image (mean or median) is combined with the image it came
// from: low pass, high pass lifted by an offset, high boost.
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "processing/filtered_range.h"

inline constexpr std::uint8_t kLowPass = 0;    // the filtered value
inline constexpr std::uint8_t kHighPass = 1;   // I + offset - M, offset = parameter rounded half up
inline constexpr std::uint8_t kHighBoost = 2;  // (1 + p) I - p M

// Replaces every pixel I of image by the combination with M, the pixel of
// filtered at the same place, clamped to 0 .. 65535 (high pass and high boost
// are formed wide enough not to wrap). Only the pixels in `done` are combined
// (what an interrupted filter finished); the others keep their values. False,
// nothing changed, for an unknown type or images of different sizes.
bool CombineWithFiltered(ip::RasterImage<unsigned short>* image, const ubrix::array2d<unsigned short>& filtered,
                         std::uint8_t type, float parameter, FilteredRange done = FilteredRange::Whole());
