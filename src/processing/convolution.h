// Filtering a 16-bit image with a kernel of real weights (read from a text
// file by image_input/kernel_file.h): weighted sum / divisor + offset, the
// image mirrored at its edges.
#pragma once

#include "foundation/image.h"
#include "foundation/progress_interface.h"

// out(x, y) = sum over kernel rows, then columns, of K(kx, ky) x
// src(x - (kw - 1) / 2 + kx, y - (kh - 1) / 2 + ky) in double (a correlation,
// the kernel not mirrored), divided by the divisor, plus the offset; below 0
// or NaN gives 0, above 65535 gives 65535, else truncated. dst may be src (a
// separate dst gets no pixel sizes and no metadata). A kernel larger than the
// image: std::invalid_argument "Convolution kernel is biger than the image."
// before anything changes; an empty kernel or a divisor not above 2 x
// FLT_MIN: every pixel 0. One progress report per row; a false answer stops,
// the rows not reached keep the source values. Rows are split over threads.
void ConvolveRaster(const ip::RasterImage<unsigned short>& src, const ip::RasterImage<float>& kernel, float divisor,
                    float offset, ip::RasterImage<unsigned short>* dst, ubrix::ProgressInterface* progress);
