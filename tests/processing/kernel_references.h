// The straightforward forms of the fast kernels, kept as the references the
// kernels are compared against: a full scan of every neighbourhood, a
// selection per pixel, one sum per block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/image.h"
#include "processing/row_parallel.h"

namespace kernel_reference {

using Image = ip::RasterImage<unsigned short>;

// Sets the filters' thread count for one scope.
class ThreadCount {
public:
    explicit ThreadCount(unsigned n) { processing_detail::SetProcessingThreads(n); }
    ~ThreadCount() { processing_detail::SetProcessingThreads(0); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;
};

// Erosion (erode true) or dilation with a threshold of half the range of the
// (2r + 1)^2 square, every neighbour scanned per pixel; edges keep their values.
inline Image Morph(const Image& src, bool erode, std::uint32_t r, std::uint32_t limit) {
    Image out = src;
    const std::uint32_t W = src.width, H = src.height;
    const std::uint64_t side = 2 * std::uint64_t(r) + 1;
    if (side > W || side > H) return out;
    for (std::uint32_t y = r; y < H - r; ++y) {
        for (std::uint32_t x = r; x < W - r; ++x) {
            unsigned short lo = 65535, hi = 0;
            for (std::uint64_t j = 0; j < side; ++j)
                for (std::uint64_t i = 0; i < side; ++i) {
                    const unsigned short v = src.row(std::uint32_t(y - r + j))[x - r + i];
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            const float t = float(hi - lo) * 0.5f;
            const unsigned short c = src.row(y)[x];
            if (erode ? !(c > t) : !(c < t)) continue;
            std::uint64_t above = 0, count = 0, sum = 0;
            for (std::uint64_t j = 0; j < side; ++j)
                for (std::uint64_t i = 0; i < side; ++i) {
                    if (r == 1 && j == 1 && i == 1) continue;  // radius 1: the eight neighbours only
                    const unsigned short v = src.row(std::uint32_t(y - r + j))[x - r + i];
                    if (v > t) {
                        ++above;
                        if (!erode) {
                            sum += v;
                            ++count;
                        }
                    } else if (erode) {
                        sum += v;
                        ++count;
                    }
                }
            if (erode && r > 1) --above;  // the centre, above t, was counted
            if (erode ? above <= limit : above >= limit)
                out.row(y)[x] = count ? static_cast<unsigned short>(sum / count) : 0;
        }
    }
    return out;
}

}  // namespace kernel_reference
