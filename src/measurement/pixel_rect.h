// A half-open rectangle of image pixels, (x0, y0) included and (x1, y1) not,
// and the test every area statistic starts with.
#pragma once

#include <cstdint>

#include "foundation/image.h"

namespace measurement {

struct PixelRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    std::uint64_t Width() const { return std::uint64_t(std::int64_t(x1) - x0); }
    std::uint64_t Height() const { return std::uint64_t(std::int64_t(y1) - y0); }
    std::uint64_t Count() const { return Width() * Height(); }
};

// True when the rectangle holds at least one pixel and lies wholly inside a
// non-empty image.
template <class T>
bool RectInsideImage(const ip::RasterImage<T>& image, const PixelRect& r) {
    if (image.empty() || image.width == 0 || image.height == 0) return false;
    if (r.x0 >= r.x1 || r.y0 >= r.y1 || r.x0 < 0 || r.y0 < 0) return false;
    return std::uint32_t(r.x1) <= image.width && std::uint32_t(r.y1) <= image.height;
}

}  // namespace measurement
