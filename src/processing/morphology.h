// Grey-level erosion and dilation with a local threshold of half the range
// of each pixel's (2r + 1) x (2r + 1) neighbourhood.
#pragma once

#include <cstdint>

#include "foundation/image.h"

// A pixel above the threshold with at most `limit` neighbours above it takes
// the truncated mean of the neighbours at or below it. Every value read is
// from before the operation; pixels closer than r to an edge keep their
// values. dst becomes a copy of src first (pixel sizes and metadata
// included). Null dst or radius 0: nothing.
void ErodeRaster(const ip::RasterImage<unsigned short>& src, std::uint32_t radius, std::uint32_t limit,
                 ip::RasterImage<unsigned short>* dst);

// A pixel below the threshold with at least `limit` neighbours above it takes
// the truncated mean of those neighbours.
void DilateRaster(const ip::RasterImage<unsigned short>& src, std::uint32_t radius, std::uint32_t limit,
                  ip::RasterImage<unsigned short>* dst);
