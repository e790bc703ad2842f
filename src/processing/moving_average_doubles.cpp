#include "processing/moving_average_doubles.h"

#include <algorithm>
#include <stdexcept>

void MovingAverageOfDoubles(const double* src, std::uint32_t n, std::uint32_t w, double* dst) {
    if (src == nullptr || dst == nullptr || n == 0) return;
    if (n < w) throw std::invalid_argument("Averaging window size is too big (exceeds data size).");
    if (w == 0) throw std::invalid_argument("Zero window size for mooving average is not allowed.");
    if (w == 1) {
        std::copy(src, src + n, dst);
        return;
    }
    // One running sum at 64-bit mantissa precision. Source and destination
    // must not overlap: values leave the sum after their outputs are written.
    using wide = long double;
    wide sum = 0;
    std::uint32_t summed = 0, next = 0;
    double* out = dst;
    if (w % 2 == 1) {
        sum = src[0];
        summed = 1;
        next = 1;
        *out++ = src[0];
    }
    while (summed < w) {
        sum += wide(src[next]) + wide(src[next + 1]);
        next += 2;
        summed += 2;
        *out++ = static_cast<double>(sum / summed);
    }
    for (std::uint32_t k = 0; k < n - w; ++k, ++next) {
        sum += wide(src[next]) - wide(src[next - w]);
        *out++ = static_cast<double>(sum / w);
    }
    std::uint32_t oldest = n - w, window = w;
    while (window > 2) {
        sum -= wide(src[oldest]) + wide(src[oldest + 1]);
        oldest += 2;
        window -= 2;
        *out++ = static_cast<double>(sum / window);
    }
    if (w % 2 == 0) *out = src[n - 2];
}
