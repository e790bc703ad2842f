// Cutting an image down to a rectangle of its pixels.
#pragma once

#include <cstdint>

#include "foundation/image.h"

// First column and row inclusive, end column and row exclusive.
struct CropWindow {
    std::int32_t x0;
    std::int32_t y0;
    std::int32_t x1;
    std::int32_t y1;
};

// Crops in place; the result has no pixel sizes and no metadata. A window
// outside 0 <= x0 < x1 <= width, 0 <= y0 < y1 <= height is
// std::invalid_argument "Invalid cropping window provided." with the image
// untouched. Nothing for a null image.
void CropRaster(ip::RasterImage<unsigned short>* image, const CropWindow& window);
