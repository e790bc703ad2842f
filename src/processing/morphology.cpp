#include "processing/morphology.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "processing/raster_support.h"
#include "processing/row_parallel.h"

using Image = ip::RasterImage<unsigned short>;

namespace {

// A value v is above the threshold t = range / 2 exactly when v > range / 2
// in integers (range >> 1); the centre is below t when c < range - (range >> 1).
// Neighbours are counted over the whole square but the centre: a processed
// erosion centre is above t (the larger radius counts it and takes it off
// again), a processed dilation centre is below it and enters nothing.

// Window minima and maxima of `k` values: out[i] over in[i .. i + k - 1] for
// i < n. Small windows compare directly; larger ones take block prefix and
// suffix extremes, three operations a value whatever k.
template <class Op>
void WindowExtremes(const unsigned short* in, std::uint32_t n, std::uint32_t k, unsigned short* out,
                    std::vector<unsigned short>& prefix, std::vector<unsigned short>& suffix, Op op) {
    if (k <= 7) {
        std::copy(in, in + n, out);
        for (std::uint32_t d = 1; d < k; ++d)
            for (std::uint32_t i = 0; i < n; ++i) out[i] = op(out[i], in[i + d]);
        return;
    }
    const std::uint32_t len = n + k - 1;
    prefix.resize(len);
    suffix.resize(len);
    for (std::uint32_t b = 0; b < len; b += k) {
        const std::uint32_t e = std::min(len, b + k);
        prefix[b] = in[b];
        for (std::uint32_t i = b + 1; i < e; ++i) prefix[i] = op(prefix[i - 1], in[i]);
        suffix[e - 1] = in[e - 1];
        for (std::uint32_t i = e - 1; i > b; --i) suffix[i - 1] = op(suffix[i], in[i - 1]);
    }
    for (std::uint32_t i = 0; i < n; ++i) out[i] = op(suffix[i], prefix[i + k - 1]);
}

struct Min {
    unsigned short operator()(unsigned short a, unsigned short b) const { return a < b ? a : b; }
};
struct Max {
    unsigned short operator()(unsigned short a, unsigned short b) const { return a < b ? b : a; }
};

// Scratch rows of one band.
template <class Sum>
struct Rows {
    explicit Rows(std::uint32_t W) : vlo(W), vhi(W), half(W), centre_limit(W), above(512), sum(512) {}
    std::vector<unsigned short> vlo, vhi, half, centre_limit, prefix, suffix;
    std::vector<std::uint32_t> above;
    std::vector<Sum> sum;
};

// Vertical extremes of the k rows from `top` over every column.
__attribute__((target_clones("avx2", "default")))
void ColumnExtremes(const unsigned short* top, std::size_t stride, std::uint32_t W, std::uint32_t k,
                    unsigned short* __restrict vlo, unsigned short* __restrict vhi) {
    std::copy(top, top + W, vlo);
    std::copy(top, top + W, vhi);
    for (std::uint32_t j = 1; j < k; ++j) {
        const unsigned short* p = top + j * stride;
        for (std::uint32_t x = 0; x < W; ++x) {
            vlo[x] = p[x] < vlo[x] ? p[x] : vlo[x];
            vhi[x] = p[x] < vhi[x] ? vhi[x] : p[x];
        }
    }
}

// The decision and the new value of one pixel, without a branch so the row
// loops vectorise.
template <bool erode, class Sum, class Quotient>
inline unsigned short Result(std::uint32_t c, std::uint32_t half, std::uint32_t centre_limit, std::uint32_t a,
                             Sum sum, std::uint32_t others, std::uint32_t limit) {
    const std::uint32_t count = erode ? others - a : a;
    const std::uint32_t change = erode ? (std::uint32_t(c > half) & std::uint32_t(a <= limit))
                                       : (std::uint32_t(c < centre_limit) & std::uint32_t(a >= limit));
    // Exact truncation: the sum and the count are exact in Quotient and a
    // fraction lies further from the next integer than its rounding.
    const std::uint32_t any = std::uint32_t(count != 0);
    // Signed conversions of the width of Quotient: others do not vectorise.
    using Signed = std::conditional_t<sizeof(Quotient) == 4, std::int32_t, std::int64_t>;
    const Quotient q = Quotient(static_cast<Signed>(sum)) / Quotient(static_cast<Signed>(count + (1 - any)));
    const std::uint32_t mean = static_cast<std::uint32_t>(static_cast<std::int32_t>(q)) & (0u - any);
    const std::uint32_t mask = 0u - change;
    return static_cast<unsigned short>((mean & mask) | (c & ~mask));
}

// Masked value of a neighbour: v when it enters the mean.
template <bool erode>
inline std::uint32_t Entering(std::uint32_t v, std::uint32_t up) {
    return erode ? v & (up - 1u) : v & (0u - up);
}

// Side 3 or 5 with every neighbour in registers: one loop over the row.
template <bool erode, std::uint32_t K>
__attribute__((target_clones("avx2", "default")))
void FixedRow(const unsigned short* top, std::size_t stride, std::uint32_t n, const unsigned short* __restrict half,
              const unsigned short* __restrict centre_limit, std::uint32_t limit, unsigned short* __restrict out) {
    constexpr std::uint32_t r = K / 2, others = K * K - 1;
    const unsigned short* c = top + r * stride + r;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t h = half[i];
        std::uint32_t above = 0, sum = 0;
        for (std::uint32_t j = 0; j < K; ++j)
            for (std::uint32_t d = 0; d < K; ++d) {
                if (j == r && d == r) continue;
                const std::uint32_t v = top[j * stride + d + i];
                const std::uint32_t up = v > h;
                above += up;
                sum += Entering<erode>(v, up);
            }
        out[i] = Result<erode, std::uint32_t, float>(c[i], h, centre_limit[i], above, sum, others, limit);
    }
}

// Row y (r <= y < H - r) of the result, columns r .. W - r - 1, into o.
template <bool erode, class Sum, class Quotient>
__attribute__((target_clones("avx2", "default")))
void MorphRow(const Image& src, std::uint32_t r, std::uint32_t limit, std::uint32_t y, Rows<Sum>& s,
              unsigned short* o) {
    const std::uint32_t W = src.width, k = 2 * r + 1, n = W - 2 * r;
    const std::size_t stride = W;
    const unsigned short* top = src.row(y - r);
    unsigned short* __restrict vlo = s.vlo.data();
    unsigned short* __restrict vhi = s.vhi.data();
    ColumnExtremes(top, stride, W, k, vlo, vhi);
    // Indices below run over the output columns: i stands for x = r + i.
    unsigned short* __restrict half = s.half.data();
    unsigned short* __restrict centre_limit = s.centre_limit.data();
    WindowExtremes(vlo, n, k, centre_limit, s.prefix, s.suffix, Min{});
    WindowExtremes(vhi, n, k, half, s.prefix, s.suffix, Max{});
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t range = std::uint32_t(half[i]) - centre_limit[i];
        half[i] = static_cast<unsigned short>(range >> 1);
        centre_limit[i] = static_cast<unsigned short>(range - (range >> 1));
    }
    if constexpr (sizeof(Sum) == 4 && sizeof(Quotient) == 4) {
        if (k == 3) return FixedRow<erode, 3>(top, stride, n, half, centre_limit, limit, o + r);
        if (k == 5) return FixedRow<erode, 5>(top, stride, n, half, centre_limit, limit, o + r);
    }
    std::uint32_t* __restrict above = s.above.data();
    Sum* __restrict sum = s.sum.data();
    const std::uint32_t others = static_cast<std::uint32_t>(std::uint64_t(k) * k - 1);
    const unsigned short* c = src.row(y) + r;
    unsigned short* out = o + r;
    // Column chunks keep the counts and sums in the first-level cache while
    // every neighbour offset passes over them.
    constexpr std::uint32_t kChunk = 512;
    for (std::uint32_t i0 = 0; i0 < n; i0 += kChunk) {
        const std::uint32_t m = std::min(kChunk, n - i0);
        std::fill(above, above + m, 0u);
        std::fill(sum, sum + m, Sum(0));
        for (std::uint32_t j = 0; j < k; ++j) {
            const unsigned short* row = top + j * stride + i0;
            for (std::uint32_t d = 0; d < k; ++d) {
                if (j == r && d == r) continue;
                const unsigned short* p = row + d;
                const unsigned short* h = half + i0;
                for (std::uint32_t i = 0; i < m; ++i) {
                    const std::uint32_t v = p[i];
                    const std::uint32_t up = v > h[i];
                    above[i] += up;
                    sum[i] += Entering<erode>(v, up);
                }
            }
        }
        for (std::uint32_t i = 0; i < m; ++i)
            out[i0 + i] = Result<erode, Sum, Quotient>(c[i0 + i], half[i0 + i], centre_limit[i0 + i], above[i],
                                                         sum[i], others, limit);
    }
}

template <bool erode, class Sum, class Quotient>
void MorphBand(const Image& src, std::uint32_t r, std::uint32_t limit, std::uint32_t y0, std::uint32_t y1,
               ubrix::array2d<unsigned short>* out) {
    const std::uint32_t W = src.width, H = src.height;
    const bool fits = 2 * std::uint64_t(r) + 1 <= W && 2 * std::uint64_t(r) + 1 <= H;
    Rows<Sum> scratch(fits ? W : 0);
    for (std::uint32_t y = y0; y < y1; ++y) {
        unsigned short* o = out->row(y);
        const unsigned short* s = src.row(y);
        if (!fits || y < r || y >= H - r) {
            std::memcpy(o, s, std::size_t(W) * sizeof(unsigned short));
            continue;
        }
        std::copy(s, s + r, o);
        std::copy(s + W - r, s + W, o + W - r);
        MorphRow<erode, Sum, Quotient>(src, r, limit, y, scratch, o);
    }
}

template <bool erode>
void Morph(const Image& src, std::uint32_t r, std::uint32_t limit, Image* dst) {
    if (dst == nullptr || r == 0) return;
    if (src.empty()) return dst->resize(0, 0);
    const std::uint32_t W = src.width, H = src.height;
    ubrix::array2d<unsigned short> out;
    out.resize(W, H);
    const std::uint64_t k = 2 * std::uint64_t(r) + 1;
    const std::uint64_t others = k * k - 1;
    // Chunks of rows to whichever thread is free: four a thread, at least 64 rows.
    const unsigned threads = processing_detail::SegmentCount(H, 64);
    const std::uint32_t chunk = std::max<std::uint32_t>(64, H / (4 * threads) + 1);
    processing_detail::RunRowChunks(H, threads, chunk, [&](std::uint32_t y0, std::uint32_t y1) {
        // Float division stays exact while the sum stays below 2^24 and the
        // count below 256; 32-bit sums hold up to 65537 values.
        if (others < 256) {
            MorphBand<erode, std::uint32_t, float>(src, r, limit, y0, y1, &out);
        } else if (others <= 65537) {
            MorphBand<erode, std::uint32_t, double>(src, r, limit, y0, y1, &out);
        } else {
            MorphBand<erode, std::uint64_t, double>(src, r, limit, y0, y1, &out);
        }
    });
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
