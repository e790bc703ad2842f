#include "processing/morphology.h"

#include <algorithm>
#include <utility>

#include "processing/raster_support.h"

using Image = ip::RasterImage<unsigned short>;

namespace {

template <bool erode>
void Morph(const Image& src, std::uint32_t r, std::uint32_t limit, Image* dst) {
    if (dst == nullptr || r == 0) return;
    if (src.empty()) return dst->resize(0, 0);
    const std::uint32_t W = src.width, H = src.height;
    ubrix::array2d<unsigned short> out;
    out = src;  // pixels not changed below keep their values
    const std::uint64_t side = 2 * std::uint64_t(r) + 1;
    if (side <= W && side <= H) {
        const std::size_t stride = W;
        for (std::uint32_t y = r; y < H - r; ++y) {
            unsigned short* o = out.row(y);
            for (std::uint32_t x = r; x < W - r; ++x) {
                const unsigned short* n0 = src.row(y - r) + (x - r);
                unsigned short lo = 65535, hi = 0;
                for (std::uint64_t j = 0; j < side; ++j)
                    for (std::uint64_t i = 0; i < side; ++i) {
                        const unsigned short v = n0[j * stride + i];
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
                        const unsigned short v = n0[j * stride + i];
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
                // With a larger radius the centre itself, above t, was counted.
                if (erode && r > 1) --above;
                if (erode ? above <= limit : above >= limit) o[x] = count ? static_cast<unsigned short>(sum / count) : 0;
            }
        }
    }
    const bool in_place = &src == dst;
    const float psx = src.pixel_size_x, psy = src.pixel_size_y;
    if (!in_place) {
        // Same attributes as the source, taken before the pixels move in.
        dst->metadata = src.metadata;
    }
    processing_detail::AdoptPixels(out, dst, true);
    dst->pixel_size_x = psx;
    dst->pixel_size_y = psy;
}

}  // namespace

void ErodeRaster(const Image& src, std::uint32_t radius, std::uint32_t limit, Image* dst) {
    Morph<true>(src, radius, limit, dst);
}

void DilateRaster(const Image& src, std::uint32_t radius, std::uint32_t limit, Image* dst) {
    Morph<false>(src, radius, limit, dst);
}
