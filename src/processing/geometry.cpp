#include "processing/geometry.h"

#include <algorithm>
#include <cstring>

#include "processing/raster_support.h"

using Image = ip::RasterImage<unsigned short>;
using processing_detail::AdoptPixels;

namespace {

// Tiles keep both the rows read and the columns written in cache; a plain
// column walk over a 4096-wide image misses on every pixel.
constexpr std::uint32_t kTile = 64;

// out(x', y') = in(x, y) with x' = H - 1 - y, y' = x (clockwise) or
// x' = y, y' = W - 1 - x (counter-clockwise); out is H x W.
void Rotate90(const Image& in, bool clockwise, ubrix::array2d<unsigned short>* out) {
    const std::uint32_t W = in.width, H = in.height;
    out->resize(H, W);
    for (std::uint32_t y0 = 0; y0 < H; y0 += kTile) {
        const std::uint32_t y1 = std::min(H, y0 + kTile);
        for (std::uint32_t x0 = 0; x0 < W; x0 += kTile) {
            const std::uint32_t x1 = std::min(W, x0 + kTile);
            for (std::uint32_t x = x0; x < x1; ++x) {
                unsigned short* o = out->row(clockwise ? x : W - 1 - x);
                const unsigned short* s = in.data.data() + x;
                const std::size_t stride = W;
                if (clockwise) {
                    for (std::uint32_t y = y0; y < y1; ++y) o[H - 1 - y] = s[std::size_t(y) * stride];
                } else {
                    for (std::uint32_t y = y0; y < y1; ++y) o[y] = s[std::size_t(y) * stride];
                }
            }
        }
    }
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
