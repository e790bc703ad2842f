#include "processing/filter_combination.h"

#include <algorithm>

#include "foundation/rounding.h"

namespace {

// Applies f(I, M) to the pixels of `done`: whole rows, or the same leading
// columns of every row.
template <class F>
void ForRange(ip::RasterImage<unsigned short>* image, const ubrix::array2d<unsigned short>& filtered,
              FilteredRange done, F f) {
    const std::uint32_t W = image->width, H = image->height;
    const std::uint32_t rows = done.by_columns ? H : std::min(done.count, H);
    const std::uint32_t cols = done.by_columns ? std::min(done.count, W) : W;
    for (std::uint32_t y = 0; y < rows; ++y) {
        unsigned short* I = image->row(y);
        const unsigned short* M = filtered.row(y);
        for (std::uint32_t x = 0; x < cols; ++x) I[x] = f(I[x], M[x]);
    }
}

}  // namespace

bool CombineWithFiltered(ip::RasterImage<unsigned short>* image, const ubrix::array2d<unsigned short>& filtered,
                         std::uint8_t type, float p, FilteredRange done) {
    if (image == nullptr || type > kHighBoost) return false;
    if (image->width != filtered.width || image->height != filtered.height) return false;
    switch (type) {
        case kLowPass:
            ForRange(image, filtered, done, [](unsigned short, unsigned short m) { return m; });
            break;
        case kHighPass: {
            // 64-bit sum: an offset near the int range would wrap a 32-bit one.
            const std::int64_t o = RoundHalfUp(p);
            ForRange(image, filtered, done, [o](unsigned short i, unsigned short m) -> unsigned short {
                const std::int64_t v = std::int64_t(i) + o - m;
                return static_cast<unsigned short>(v <= 0 ? 0 : v >= 65535 ? 65535 : v);
            });
            break;
        }
        case kHighBoost: {
            // Clamped while still real: a large boost does not fit an int.
            const long double gain = 1.0L + p;
            ForRange(image, filtered, done, [gain, p](unsigned short i, unsigned short m) -> unsigned short {
                const long double v = gain * i - (long double)m * p;
                return !(v > 0) ? 0 : v >= 65535 ? 65535 : static_cast<unsigned short>(v);  // NaN gives 0
            });
            break;
        }
    }
    return true;
}
