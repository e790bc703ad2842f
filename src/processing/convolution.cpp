#include "processing/convolution.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/numeric_convert.h"
#include "platform/c_locale.h"
#include "processing/raster_support.h"
#include "processing/row_parallel.h"

using Image = ip::RasterImage<unsigned short>;
using processing_detail::MirrorIndex;
using processing_detail::Placement;

namespace {

unsigned short ToPixel(double sum, double divisor, double offset) {
    return ubrix::SaturateCast<unsigned short>(sum / divisor + offset);  // NaN gives 0
}

// `Block` output pixels computed together, each keeping its own sum in the
// order of the single-pixel formula, so the result is bit-identical to it.
// Written with vectors of four doubles: left to itself the compiler
// vectorises across the kernel row with gathers instead. 32 sums fill eight
// AVX2 registers, enough to hide the latency of the adds. Inlined, so each
// clone of ConvolveSpan compiles it for its own instruction set.
typedef double Double4 __attribute__((vector_size(32)));

template <std::uint32_t Block>
__attribute__((always_inline)) inline std::uint32_t ConvolveBlocks(const double* const* rows, const float* kernel, std::uint32_t kw, std::uint32_t kh,
                                    std::uint32_t x, std::uint32_t x1, double divisor, double offset,
                                    unsigned short* out) {
    constexpr std::uint32_t V = Block / 4;
    for (; x + Block <= x1; x += Block) {
        Double4 acc[V] = {};
        for (std::uint32_t ky = 0; ky < kh; ++ky) {
            const double* r = rows[ky] + x;
            const float* k = kernel + std::size_t(ky) * kw;
            for (std::uint32_t kx = 0; kx < kw; ++kx, ++r) {
                const double w = k[kx];
                const Double4 wv = {w, w, w, w};
                for (std::uint32_t v = 0; v < V; ++v) {
                    Double4 p;
                    std::memcpy(&p, r + 4 * v, sizeof p);
                    acc[v] += wv * p;
                }
            }
        }
        for (std::uint32_t v = 0; v < V; ++v)
            for (std::uint32_t l = 0; l < 4; ++l) out[x + 4 * v + l] = ToPixel(acc[v][l], divisor, offset);
    }
    return x;
}

// The last pixels of a row, one at a time in the same order.
__attribute__((always_inline)) inline void ConvolveSingles(const double* const* rows, const float* kernel, std::uint32_t kw, std::uint32_t kh,
                            std::uint32_t x, std::uint32_t x1, double divisor, double offset, unsigned short* out) {
    for (; x < x1; ++x) {
        double acc = 0;
        for (std::uint32_t ky = 0; ky < kh; ++ky) {
            const double* r = rows[ky] + x;
            const float* k = kernel + std::size_t(ky) * kw;
            for (std::uint32_t kx = 0; kx < kw; ++kx) acc += double(k[kx]) * r[kx];
        }
        out[x] = ToPixel(acc, divisor, offset);
    }
}

__attribute__((target_clones("avx2", "default")))
void ConvolveSpan(const double* const* rows, const float* kernel, std::uint32_t kw, std::uint32_t kh,
                  std::uint32_t x0, std::uint32_t x1, double divisor, double offset, unsigned short* out) {
    std::uint32_t x = ConvolveBlocks<32>(rows, kernel, kw, kh, x0, x1, divisor, offset, out);
    x = ConvolveBlocks<4>(rows, kernel, kw, kh, x, x1, divisor, offset, out);
    ConvolveSingles(rows, kernel, kw, kh, x, x1, divisor, offset, out);
}

// One column segment: its source rows, widened by the kernel and mirrored,
// converted to double once each and kept in a ring of kh rows.
struct Segment {
    std::uint32_t x0 = 0, x1 = 0;
    std::vector<double> ring;  // kh rows of (x1 - x0 + kw - 1) values
    std::vector<const double*> rows;
    std::uint32_t next_row = 0;  // next bordered row to convert
};

}  // namespace

void ConvolveRaster(const Image& src, const ip::RasterImage<float>& kernel, float divisor, float offset, Image* dst,
                    ubrix::ProgressInterface* progress) {
    if (dst == nullptr) return;
    if (src.empty()) return dst->resize(0, 0);
    const std::uint32_t W = src.width, H = src.height, kw = kernel.width, kh = kernel.height;
    if (kw > W || kh > H) throw std::invalid_argument("Convolution kernel is biger than the image.");
    const bool in_place = &src == dst;
    if (kernel.empty() || !(divisor > 2 * FLT_MIN)) return processing_detail::MakeZeroImage(W, H, dst, in_place);

    const std::string line1 = ubrix::FormatC("Convolving %u x %u image", W, H);
    const std::string line2 = ubrix::FormatC("with %u x %u kernel", kw, kh);
    const std::uint32_t total = W * H;
    if (progress) progress->ReportPixels("Initializing buffer ...", "", 0, total);

    const Placement px(kw), py(kh);
    ubrix::array2d<unsigned short> out;
    out.resize(W, H);
    const unsigned segments = processing_detail::SegmentCount(W, std::max<std::uint32_t>(64, 4 * kw));
    std::vector<Segment> seg(segments);
    for (unsigned s = 0; s < segments; ++s) {
        seg[s].x0 = processing_detail::SegmentStart(W, segments, s);
        seg[s].x1 = processing_detail::SegmentStart(W, segments, s + 1);
        seg[s].ring.resize(std::size_t(kh) * (seg[s].x1 - seg[s].x0 + kw - 1));
        seg[s].rows.resize(kh);
    }
    // Bordered column c of segment s is source column x0 - before + c, mirrored.
    auto convert = [&](Segment& g, std::uint32_t r) {
        const std::size_t len = g.x1 - g.x0 + kw - 1;
        double* d = g.ring.data() + std::size_t(r % kh) * len;
        const unsigned short* s = src.row(MirrorIndex(std::int64_t(r) - py.before, H));
        const std::int64_t c0 = std::int64_t(g.x0) - px.before;
        for (std::size_t c = 0; c < len; ++c) d[c] = s[MirrorIndex(c0 + std::int64_t(c), W)];
    };
    const double d = divisor, o = offset;
    const float* k = kernel.data.data();
    const std::uint32_t done = processing_detail::RunRowsInSegments(
        H, segments,
        [&](unsigned s, std::uint32_t y) {
            Segment& g = seg[s];
            for (; g.next_row < y + kh; ++g.next_row) convert(g, g.next_row);
            const std::size_t len = g.x1 - g.x0 + kw - 1;
            for (std::uint32_t ky = 0; ky < kh; ++ky) g.rows[ky] = g.ring.data() + std::size_t((y + ky) % kh) * len;
            ConvolveSpan(g.rows.data(), k, kw, kh, 0, g.x1 - g.x0, d, o, out.row(y) + g.x0);
        },
        [&](std::uint32_t y) {
            return !progress || progress->ReportPixels(line1.c_str(), line2.c_str(), (y + 1) * W, total);
        },
        processing_detail::CallSize(std::uint64_t(W) * H, std::uint64_t(kw) * kh));
    if (done < H) std::copy(src.row(done), src.row(0) + std::size_t(W) * H, out.row(done));
    processing_detail::AdoptPixels(out, dst, in_place);
}
