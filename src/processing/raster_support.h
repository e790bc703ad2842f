// Small pieces the raster functions share: emptying or zero-filling a
// destination, handing a finished temporary over to it, and window placement.
#pragma once

#include <cstdint>
#include <utility>

#include "foundation/image.h"

namespace processing_detail {

// A destination that is a separate image is a new picture (no pixel sizes, no
// metadata); the image filtered onto itself keeps its own.
template <class T>
void AdoptPixels(ubrix::array2d<T>& result, ip::RasterImage<T>* dst, bool in_place) {
    dst->data = std::move(result.data);
    dst->width = result.width;
    dst->height = result.height;
    result.width = result.height = 0;
    if (!in_place) {
        dst->pixel_size_x = 0;
        dst->pixel_size_y = 0;
        dst->metadata.clear();
    }
}

// The destination of a filter whose window has no members: the source's size, every pixel 0.
template <class T>
void MakeZeroImage(std::uint32_t width, std::uint32_t height, ip::RasterImage<T>* dst, bool in_place) {
    ubrix::array2d<T> zeros;
    zeros.resize(width, height);
    zeros.data.fill(T(0));
    AdoptPixels(zeros, dst, in_place);
}

// Where a window of `size` pixels sits around its pixel: (size - 1) / 2
// before it, the rest after, so even sizes reach one further right and down.
struct Placement {
    explicit Placement(std::uint32_t size) : before((size - 1) / 2), after(size - 1 - (size - 1) / 2) {}
    std::uint32_t before;
    std::uint32_t after;
};

}  // namespace processing_detail

namespace processing_detail {

// Exact n / d for 32-bit n by a multiply and shifts (d >= 2), so row loops
// that divide by a fixed count vectorise: the branch-free round-up method.
class ExactDivider {
public:
    explicit ExactDivider(std::uint32_t d) {
        const std::uint32_t log2 = 31u - static_cast<std::uint32_t>(__builtin_clz(d));
        if ((d & (d - 1)) == 0) {
            magic_ = 0;
            shift_ = log2 - 1;
        } else {
            const std::uint64_t num = std::uint64_t(1) << (32 + log2);
            std::uint64_t m = num / d;
            const std::uint64_t rem = num % d;
            m += m;
            if (rem + rem >= d) m += 1;
            magic_ = static_cast<std::uint32_t>(1 + m);
            shift_ = log2;
        }
    }
    std::uint32_t operator()(std::uint32_t n) const {
        const std::uint32_t q = static_cast<std::uint32_t>((std::uint64_t(magic_) * n) >> 32);
        return (((n - q) >> 1) + q) >> shift_;
    }

private:
    std::uint32_t magic_;
    std::uint32_t shift_;
};

// Index r of a line of `size` pixels mirrored at both ends without repeating
// the edge pixel; |overhang| < size.
inline std::uint32_t MirrorIndex(std::int64_t r, std::uint32_t size) {
    if (r < 0) return static_cast<std::uint32_t>(-r);
    if (r >= size) return static_cast<std::uint32_t>(2 * (std::int64_t(size) - 1) - r);
    return static_cast<std::uint32_t>(r);
}

}  // namespace processing_detail
