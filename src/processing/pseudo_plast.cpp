/*
 * Subtracts a shifted copy of the image from itself at half weight, walking the pixels in an order
 * that lets source and destination be the same image. The bounds of the area with partners are
 * fixed first, then each row is written as margin, relief and margin.
 */
#include "processing/pseudo_plast.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/numeric_convert.h"

using Image = ip::RasterImage<unsigned short>;

namespace {

// Halves stay fractional until the cast: offset 100, p 4, q 7 gives 98.5 and so 98, where integer
// halves would give 99.
unsigned short Relief(double offset, unsigned short p, unsigned short q) {
    return ubrix::SaturateCast<unsigned short>(offset + p * 0.5 - q * 0.5);
}

}  // namespace

void PseudoPlastRaster(const Image& src, std::int32_t dx, std::int32_t dy, std::uint16_t offset, Image* dst) {
    if (dst == nullptr) return;
    if (src.empty()) return dst->resize(0, 0);
    const std::int64_t W = src.width, H = src.height;
    const bool in_place = &src == dst;
    if (!in_place) dst->resize(src.width, src.height);
    // Widened first, since the absolute value of the smallest 32-bit shift does not fit 32 bits.
    const std::int64_t ax = std::abs(std::int64_t(dx)), ay = std::abs(std::int64_t(dy));
    if (ax >= W || ay >= H) {
        dst->data.fill(offset);
        return;
    }
    // Rows and columns that have a partner.
    const std::int64_t y0 = dy > 0 ? dy : 0, y1 = dy < 0 ? H + dy : H;
    // With W = 5, dx = 2 gives columns 2 to 4, dx = -2 columns 0 to 2.
    const std::int64_t x0 = dx > 0 ? dx : 0, x1 = dx < 0 ? W + dx : W;
    const double off = offset;
    // In place, every partner must be read before it is overwritten: walk
    // backwards when the partner lies earlier in memory.
    const bool backwards = std::int64_t(dy) * W + dx > 0;
    auto do_row = [&](std::int64_t y) {
        unsigned short* o = dst->row(std::uint32_t(y));
        const unsigned short* p = src.row(std::uint32_t(y));
        if (y < y0 || y >= y1) {
            std::fill(o, o + W, offset);
            return;
        }
        const unsigned short* q = src.row(std::uint32_t(y - dy));
        if (backwards) {
            for (std::int64_t x = W - 1; x >= x1; --x) o[x] = offset;
            for (std::int64_t x = x1 - 1; x >= x0; --x) o[x] = Relief(off, p[x], q[x - dx]);
            // Filled last because, with dy = 0 in place, these pixels are partners of columns
            // further right.
            for (std::int64_t x = x0 - 1; x >= 0; --x) o[x] = offset;
        } else {
            for (std::int64_t x = 0; x < x0; ++x) o[x] = offset;
            for (std::int64_t x = x0; x < x1; ++x) o[x] = Relief(off, p[x], q[x - dx]);
            for (std::int64_t x = x1; x < W; ++x) o[x] = offset;
        }
    };
    if (backwards) {
        for (std::int64_t y = H - 1; y >= 0; --y) do_row(y);
    } else {
        for (std::int64_t y = 0; y < H; ++y) do_row(y);
    }
}
