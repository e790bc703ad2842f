// The running mean of a 16-bit image over a rectangular window or over the
// members (non-zero entries) of a mask, the image mirrored at its edges.
#pragma once

#include <cstdint>

#include "foundation/image.h"

// Every pixel becomes the truncated mean of source columns x - (wx - 1) / 2
// to x + wx / 2 and rows y - (wy - 1) / 2 to y + wy / 2, summed in 64 bits
// where 32 could wrap. dst may be src; a separate dst gets no pixel sizes and
// no metadata (a 1 x 1 window copies src whole). Null dst: nothing; empty
// src: empty dst; wx > width or wy > height: std::invalid_argument
// "Averaging window is biger than the image." before anything changes; a
// window of no pixels makes every pixel 0.
void WindowMeanRaster(const ip::RasterImage<unsigned short>& src, std::uint32_t wx, std::uint32_t wy,
                      ip::RasterImage<unsigned short>* dst);

// The same over the mask's members, mask entry (j, i) covering pixel
// (x - (mw - 1) / 2 + j, y - (mh - 1) / 2 + i). A mask wider or higher than
// the image: std::invalid_argument "Averaging mask is biger than the image.";
// no members: every pixel 0.
void MaskMeanRaster(const ip::RasterImage<unsigned short>& src, const ip::RasterImage<unsigned char>& mask,
                    ip::RasterImage<unsigned short>* dst);
