/*
 * Copies a validated rectangle row by row into a new array, which then replaces the image's
 * pixels.
 */
#include "processing/crop.h"

#include <cstring>
#include <stdexcept>

#include "processing/raster_support.h"

void CropRaster(ip::RasterImage<unsigned short>* image, const CropWindow& w) {
    if (image == nullptr) return;
    if (!(w.x0 < w.x1 && w.y0 < w.y1 && w.x0 >= 0 && w.y0 >= 0 && std::int64_t(w.x1) <= image->width &&
          std::int64_t(w.y1) <= image->height) ||
        image->empty())
        throw std::invalid_argument("Invalid cropping window provided.");
    // The check above makes both differences positive: x0 = 10 and x1 = 30 give a width of 20,
    // columns 10 to 29.
    const std::uint32_t width = std::uint32_t(w.x1 - w.x0), height = std::uint32_t(w.y1 - w.y0);
    ubrix::array2d<unsigned short> result;
    result.resize(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(result.row(y), image->row(std::uint32_t(w.y0) + y) + w.x0, std::size_t(width) * sizeof(unsigned short));
    processing_detail::AdoptPixels(result, image, false);
}
