#include "processing/filter_combination.h"

#include "foundation/rounding.h"

bool CombineWithFiltered(ip::RasterImage<unsigned short>* image, const ubrix::array2d<unsigned short>& filtered,
                         std::uint8_t type, float p) {
    if (image == nullptr || type > kHighBoost) return false;
    if (image->width != filtered.width || image->height != filtered.height) return false;
    unsigned short* I = image->data.data();
    const unsigned short* M = filtered.data.data();
    const std::size_t n = std::size_t(image->width) * image->height;
    switch (type) {
        case kLowPass:
            for (std::size_t i = 0; i < n; ++i) I[i] = M[i];
            break;
        case kHighPass: {
            // 64-bit sum: an offset near the int range would wrap a 32-bit one.
            const std::int64_t o = RoundHalfUp(p);
            for (std::size_t i = 0; i < n; ++i) {
                const std::int64_t v = std::int64_t(I[i]) + o - M[i];
                I[i] = static_cast<unsigned short>(v <= 0 ? 0 : v >= 65535 ? 65535 : v);
            }
            break;
        }
        case kHighBoost: {
            // Clamped while still real: a large boost does not fit an int.
            const long double gain = 1.0L + p;
            for (std::size_t i = 0; i < n; ++i) {
                const long double v = gain * I[i] - (long double)M[i] * p;
                I[i] = !(v > 0) ? 0 : v >= 65535 ? 65535 : static_cast<unsigned short>(v);  // NaN gives 0
            }
            break;
        }
    }
    return true;
}
