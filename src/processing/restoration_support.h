// The local mean and the background median that line-or-spot and adaptive
// spot removal build on, each behind one function so that the shared running
// mean and median engines can take their place in one line.
#pragma once

#include <cstdint>

#include "foundation/image.h"

namespace restoration {

// The integer mean (fraction discarded) of the wx x wy window around every
// pixel over the mirrored image; windows reach (size - 1) / 2 before the pixel.
// A window larger than the image is std::invalid_argument "Averaging window
// is biger than the image.". dst may be src.
void LocalMean(const ip::RasterImage<unsigned short>& src, std::uint32_t wx, std::uint32_t wy,
               ip::RasterImage<unsigned short>* dst);

// The median (rank n / 2 of the n = side x side values) of the square window
// around every pixel over the mirrored image, placed as LocalMean's windows.
// A window larger than the image is std::invalid_argument "Median window is
// larger as the image itself.". dst may be src.
void BackgroundMedian(const ip::RasterImage<unsigned short>& src, std::uint32_t side,
                      ip::RasterImage<unsigned short>* dst);

}  // namespace restoration
