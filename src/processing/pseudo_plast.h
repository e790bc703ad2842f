// Pseudo-plastic relief: the image minus itself shifted, halved, around a
// grey-value offset.
#pragma once

#include <cstdint>

#include "foundation/image.h"

// Pixel (x, y) with a partner (x - dx, y - dy) inside the image becomes
// offset + p / 2 - q / 2 (p its value, q the partner's), clamped to
// 0 .. 65535 and truncated; pixels without a partner become the offset.
// Works in place without a temporary (src == dst keeps size, pixel sizes and
// metadata); a separate dst gets no pixel sizes and no metadata. Null dst:
// nothing; empty src: empty dst.
void PseudoPlastRaster(const ip::RasterImage<unsigned short>& src, std::int32_t dx, std::int32_t dy,
                       std::uint16_t offset, ip::RasterImage<unsigned short>* dst);
