#include "processing/geometry.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "processing/raster_support.h"
#include "processing/row_parallel.h"

using Image = ip::RasterImage<unsigned short>;
using processing_detail::AdoptPixels;

namespace {

// Tiles keep the rows read and the rows written in the first-level cache; a
// plain column walk over a 4096-wide image misses on every pixel.
constexpr std::uint32_t kTile = 64;

#ifdef __SSE2__
// Transposes the 8 x 8 block of rows r[0..7] in place: r[c] becomes column c.
inline void Transpose8x8(__m128i r[8]) {
    const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    r[0] = _mm_unpacklo_epi64(u0, u4);
    r[1] = _mm_unpackhi_epi64(u0, u4);
    r[2] = _mm_unpacklo_epi64(u1, u5);
    r[3] = _mm_unpackhi_epi64(u1, u5);
    r[4] = _mm_unpacklo_epi64(u2, u6);
    r[5] = _mm_unpackhi_epi64(u2, u6);
    r[6] = _mm_unpacklo_epi64(u3, u7);
    r[7] = _mm_unpackhi_epi64(u3, u7);
}
#endif

// The source rectangle of columns [x0, x1) and rows [y0, y1) turned into out,
// with out(x', y') = in(x, y) for x' = H - 1 - y, y' = x (clockwise) or
// x' = y, y' = W - 1 - x (counter-clockwise): whole 8 x 8 blocks through
// vector transposes (the clockwise turn reads the block's rows bottom up, so
// its columns come out in the order they are written), the rest pixel by
// pixel. For tiles cut by the image's or a band's edge.
void RotateRect(const Image& in, bool clockwise, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                std::uint32_t y1, ubrix::array2d<unsigned short>* out) {
    const std::uint32_t W = in.width, H = in.height;
    auto out_row = [&](std::uint32_t x) { return out->row(clockwise ? x : W - 1 - x); };
    auto out_col = [&](std::uint32_t y) { return clockwise ? H - 1 - y : y; };
    std::uint32_t yb = y0;
#ifdef __SSE2__
    for (; yb + 8 <= y1; yb += 8) {
        std::uint32_t xb = x0;
        for (; xb + 8 <= x1; xb += 8) {
            __m128i r[8];
            for (std::uint32_t i = 0; i < 8; ++i)
                r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.row(clockwise ? yb + 7 - i : yb + i) + xb));
            Transpose8x8(r);
            const std::uint32_t col = clockwise ? H - 8 - yb : yb;
            for (std::uint32_t c = 0; c < 8; ++c)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out_row(xb + c) + col), r[c]);
        }
        for (std::uint32_t y = yb; y < yb + 8; ++y)
            for (std::uint32_t x = xb; x < x1; ++x) out_row(x)[out_col(y)] = in.row(y)[x];
    }
#endif
    for (std::uint32_t y = yb; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) out_row(x)[out_col(y)] = in.row(y)[x];
}

// A whole tile: its rows copied into a contiguous block first and the turned
// tile written out from another, so neither the rows read nor the rows
// written, a power of two apart in a power-of-two-wide image, fight over the
// same few cache sets.
void RotateTile(const Image& in, bool clockwise, std::uint32_t x0, std::uint32_t y0,
                ubrix::array2d<unsigned short>* out) {
    constexpr std::uint32_t T = kTile;
    const std::uint32_t W = in.width, H = in.height;
    alignas(64) unsigned short a[T * T], b[T * T];
    for (std::uint32_t i = 0; i < T; ++i) std::memcpy(a + i * T, in.row(y0 + i) + x0, T * sizeof(unsigned short));
#ifdef __SSE2__
    for (std::uint32_t yb = 0; yb < T; yb += 8)
        for (std::uint32_t xb = 0; xb < T; xb += 8) {
            __m128i r[8];
            for (std::uint32_t i = 0; i < 8; ++i)
                r[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(a + (clockwise ? yb + 7 - i : yb + i) * T + xb));
            Transpose8x8(r);
            for (std::uint32_t c = 0; c < 8; ++c) {
                unsigned short* o = clockwise ? b + (xb + c) * T + (T - 8 - yb) : b + (T - 1 - xb - c) * T + yb;
                _mm_store_si128(reinterpret_cast<__m128i*>(o), r[c]);
            }
        }
#else
    for (std::uint32_t y = 0; y < T; ++y)
        for (std::uint32_t x = 0; x < T; ++x)
            (clockwise ? b[x * T + (T - 1 - y)] : b[(T - 1 - x) * T + y]) = a[y * T + x];
#endif
    for (std::uint32_t i = 0; i < T; ++i) {
        unsigned short* o = clockwise ? out->row(x0 + i) + (H - y0 - T) : out->row(W - x0 - T + i) + y0;
        std::memcpy(o, b + i * T, T * sizeof(unsigned short));
    }
}

// out is H x W. Bands of source columns (the result's rows) go to threads,
// each band in tiles taken along the source rows.
void Rotate90(const Image& in, bool clockwise, ubrix::array2d<unsigned short>* out) {
    const std::uint32_t W = in.width, H = in.height;
    out->resize(H, W);
    const unsigned threads = processing_detail::SegmentCount(W, kTile);
    const std::uint32_t chunk = (W / (4 * threads) + kTile) / kTile * kTile;
    processing_detail::RunRowChunks(W, threads, chunk, [&](std::uint32_t xa, std::uint32_t xb) {
        for (std::uint32_t y0 = 0; y0 < H; y0 += kTile)
            for (std::uint32_t x0 = xa; x0 < xb; x0 += kTile)
                if (x0 + kTile <= xb && y0 + kTile <= H) {
                    RotateTile(in, clockwise, x0, y0, out);
                } else {
                    RotateRect(in, clockwise, x0, std::min(xb, x0 + kTile), y0, std::min(H, y0 + kTile), out);
                }
    });
}

void Rotate90Raster(const Image& src, bool clockwise, Image* dst) {
    if (dst == nullptr) return;
    if (src.empty()) {
        dst->resize(0, 0);
        return;
    }
    ubrix::array2d<unsigned short> result;
    Rotate90(src, clockwise, &result);
    AdoptPixels(result, dst, &src == dst);
}

// The copy variants of the size-keeping permutations.
template <class RowWriter>
void CopyPermuted(const Image& src, Image* dst, RowWriter write_row) {
    ubrix::array2d<unsigned short> result;
    result.resize(src.width, src.height);
    for (std::uint32_t y = 0; y < src.height; ++y) write_row(src, y, &result);
    AdoptPixels(result, dst, false);
}

}  // namespace

void Rotate180InPlace(Image* image) {
    if (image == nullptr || image->empty()) return;
    std::reverse(image->data.begin(), image->data.end());
}

void FlipHorizontalInPlace(Image* image) {
    if (image == nullptr || image->empty()) return;
    for (std::uint32_t y = 0; y < image->height; ++y) std::reverse(image->row(y), image->row(y) + image->width);
}

void FlipVerticalInPlace(Image* image) {
    if (image == nullptr || image->empty()) return;
    const std::uint32_t H = image->height, W = image->width;
    for (std::uint32_t i = 0; i < H / 2; ++i) std::swap_ranges(image->row(i), image->row(i) + W, image->row(H - 1 - i));
}

void Rotate180Raster(const Image& src, Image* dst) {
    if (dst == nullptr) return;
    if (src.empty()) return dst->resize(0, 0);
    if (&src == dst) return Rotate180InPlace(dst);
    CopyPermuted(src, dst, [](const Image& s, std::uint32_t y, ubrix::array2d<unsigned short>* out) {
        std::reverse_copy(s.row(y), s.row(y) + s.width, out->row(s.height - 1 - y));
    });
}

void FlipHorizontalRaster(const Image& src, Image* dst) {
    if (dst == nullptr) return;
    if (src.empty()) return dst->resize(0, 0);
    if (&src == dst) return FlipHorizontalInPlace(dst);
    CopyPermuted(src, dst, [](const Image& s, std::uint32_t y, ubrix::array2d<unsigned short>* out) {
        std::reverse_copy(s.row(y), s.row(y) + s.width, out->row(y));
    });
}

void FlipVerticalRaster(const Image& src, Image* dst) {
    if (dst == nullptr) return;
    if (src.empty()) return dst->resize(0, 0);
    if (&src == dst) return FlipVerticalInPlace(dst);
    CopyPermuted(src, dst, [](const Image& s, std::uint32_t y, ubrix::array2d<unsigned short>* out) {
        std::memcpy(out->row(s.height - 1 - y), s.row(y), std::size_t(s.width) * sizeof(unsigned short));
    });
}

void Rotate90CWRaster(const Image& src, Image* dst) { Rotate90Raster(src, true, dst); }
void Rotate90CCWRaster(const Image& src, Image* dst) { Rotate90Raster(src, false, dst); }
