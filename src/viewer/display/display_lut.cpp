#include "viewer/display/display_lut.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "foundation/numeric_convert.h"
#include "foundation/rounding.h"
#include "processing/row_parallel.h"

namespace {

// Grey levels only: a gamma below 0 or a NaN must not reach the mark indices.
unsigned char Grey(std::int64_t v) { return static_cast<unsigned char>(v < 0 ? 0 : v > kTopGrey ? kTopGrey : v); }

}  // namespace

void BuildDisplayLut(DisplayLut* out, int black, int white, float gamma, bool negative, const ValueLut* value_lut) {
    const bool use_lut = ValueLutInUse(value_lut);
    const std::int64_t lo = negative ? white : black;
    const std::int64_t hi = negative ? black : white;
    const std::uint16_t* vl = use_lut ? value_lut->table.data() : nullptr;
    unsigned char* t = out->table.data();
    const std::uint32_t n = out->table.size();

    if (lo == hi) {
        const unsigned char middle = Grey(ubrix::TruncateToInt64(kTopGrey * std::pow(0.5, double(gamma))));
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int64_t v = vl ? vl[i] : i;
            t[i] = v < lo ? 0 : v > lo ? kTopGrey : middle;
        }
        return;
    }
    // The slope is held in single precision and multiplied exactly, so the
    // ramp steps where it always has.
    const double s = static_cast<float>(double(kTopGrey) / double(hi - lo));
    const double range = double(hi - lo);
    const bool linear = gamma == 1.0f;
    const double g = gamma;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::int64_t v = vl ? vl[i] : i;
        if (lo < hi ? v <= lo : v >= lo) {
            t[i] = 0;
        } else if (lo < hi ? v >= hi : v <= hi) {
            t[i] = kTopGrey;
        } else if (linear) {
            t[i] = Grey(ubrix::TruncateToInt64(double(v - lo) * s));
        } else {
            const double x = kTopGrey * std::exp(g * std::log(double(v - lo) / range));
            t[i] = Grey(use_lut ? RoundHalfUp(x) : ubrix::TruncateToInt64(x));
        }
    }
}

std::uint16_t SaturationValueOf(const ip::RasterImage<unsigned short>* image) {
    if (image == nullptr || image->empty()) return 0;
    // Run at every change of the viewed image: a large one is searched in
    // bands of rows on threads, each band's maximum folded into one.
    constexpr std::uint64_t kPixelsPerBand = std::uint64_t(1) << 22;
    const std::uint32_t w = image->width, h = image->height;
    const auto bands = static_cast<unsigned>(std::min<std::uint64_t>(
        {processing_detail::ProcessingThreads(), h, std::max<std::uint64_t>(1, std::uint64_t(w) * h / kPixelsPerBand)}));
    std::atomic<unsigned> top{0};
    processing_detail::RunRowBands(h, bands, [&](std::uint32_t y0, std::uint32_t y1) {
        const std::uint16_t* p = image->row(y0);
        const std::size_t n = std::size_t(y1 - y0) * w;
        std::uint16_t band_top = 0;
        for (std::size_t i = 0; i < n; ++i) band_top = p[i] > band_top ? p[i] : band_top;
        unsigned seen = top.load();
        while (band_top > seen && !top.compare_exchange_weak(seen, band_top)) {
        }
    });
    return SaturationFromMaximum(std::uint16_t(top.load()));
}

std::uint16_t SaturationFromMaximum(std::uint16_t largest) {
    const unsigned t = largest;
    // 2^n - 1: every bit below the highest one is set.
    return (t != 0 && (t & (t + 1u)) == 0) ? largest : 0;
}
