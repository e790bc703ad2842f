// The display mapping: the 65536-entry table from raw pixel value to palette
// index (black, white, gamma, negative and the value LUT folded into one
// lookup), and the saturation value the latitude warning marks in red.
#pragma once

#include <cstdint>

#include "foundation/image.h"

using DisplayLut = ip::Lut<unsigned short, unsigned char>;
using ValueLut = ip::Lut<unsigned short, unsigned short>;

// Palette indices of the three marks above the 253 grey levels.
inline constexpr std::uint8_t kMaskIndex = 253;
inline constexpr std::uint8_t kZeroIndex = 254;
inline constexpr std::uint8_t kSaturationIndex = 255;
inline constexpr int kTopGrey = 252;

// A value LUT counts only while it is set and not marked linear.
inline bool ValueLutInUse(const ValueLut* lut) { return lut != nullptr && !lut->linear; }

// Rebuilds every entry of *out (grey levels 0 .. 252). With a value LUT in use
// the mapping works on lut[v] instead of v.
void BuildDisplayLut(DisplayLut* out, int black, int white, float gamma, bool negative, const ValueLut* value_lut);

// The image maximum when it is 2^n - 1 (n = 1 .. 16), else 0; 0 for a null or
// empty image. Searched over the raw values, which the latitude warning compares.
std::uint16_t SaturationValueOf(const ip::RasterImage<unsigned short>* image);
// The same rule for a maximum found elsewhere.
std::uint16_t SaturationFromMaximum(std::uint16_t largest);
