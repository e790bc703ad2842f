// The display palette as 32-bit screen pixels (0xffRRGGBB), the conversion of
// a rectangle of the index buffer into a screen image, and the palette entry
// nearest to a colour (the background, which has no entry of its own).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/array2d.h"
#include "viewer/display/glimmet_rect.h"

using ScreenPalette = std::array<std::uint32_t, 256>;

ScreenPalette MakeScreenPalette();

std::uint8_t NearestPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Writes rect of bitmap to the same place of a screen image whose first pixel
// is screen and whose rows are stride pixels apart; rect must lie in both.
void ConvertIndexRect(const ubrix::array2d<std::uint8_t>& bitmap, const GlimmetRect& rect,
                      const ScreenPalette& palette, std::uint32_t* screen, std::size_t stride);
