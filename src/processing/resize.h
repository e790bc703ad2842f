// Scaling a 16-bit image by an x and a y factor: reduction by block means or
// nearest neighbours, enlargement by replication.
#pragma once

#include <cstdint>

#include "foundation/image.h"

using ResizeReduceMethod = std::uint8_t;
using ResizeEnlargeMethod = std::uint8_t;
inline constexpr ResizeReduceMethod kReduceAveraging = 0;
inline constexpr ResizeReduceMethod kReduceNearest = 1;
inline constexpr ResizeEnlargeMethod kEnlargeInterpolation = 0;  // refused: not implemented
inline constexpr ResizeEnlargeMethod kEnlargeReplication = 1;

// Target size of one axis: size x factor in single precision, rounded half up.
std::uint64_t ResizeTargetSize(std::uint32_t size, float factor);

// Resamples src into a new image of the target size, which replaces dst only
// once it is complete (a refusal leaves dst as it was). dst's pixel sizes
// become the source's divided by the factors; its metadata is removed. An
// empty source or a target of 0 in either direction empties dst. A target
// that does not fit 32 bits is refused like an invalid factor.
void ResizeByFactors(const ip::RasterImage<unsigned short>& src, float x_factor, float y_factor,
                     ResizeReduceMethod reduce, ResizeEnlargeMethod enlarge, ip::RasterImage<unsigned short>* dst);

// Writes the resampled image into dst's rectangle at (x_offset, y_offset);
// dst must already hold it ("The provided image is too small to store
// result."). Nothing else of dst changes. Refusals (std::invalid_argument)
// come before any pixel is written.
void ResizeRaster(const ip::RasterImage<unsigned short>& src, float x_factor, float y_factor,
                  ResizeReduceMethod reduce, ResizeEnlargeMethod enlarge, ip::RasterImage<unsigned short>* dst,
                  std::uint32_t x_offset, std::uint32_t y_offset);
