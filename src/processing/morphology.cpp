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
    explicit Rows(std::uint32_t W)
        : vlo(W), vhi(W), half(W), centre_limit(W), above(512), sum(512), col_even(W / 2 + 1), col_odd(W / 2 + 1),
          box_even(W / 2 + 1), box_odd(W / 2 + 1) {}
    std::vector<unsigned short> vlo, vhi, half, centre_limit, prefix, suffix;
    std::vector<std::uint32_t> above;
    std::vector<Sum> sum;
    // Dilation's column sums over the square's rows and its square sums, split
    // into even and odd columns.
    std::vector<std::uint32_t> col_even, col_odd, box_even, box_odd;
};

// 16 pixels of 16 bits; the same 32 bytes as 8 lanes of 32 bits hold the
// even pixels in their low and the odd pixels in their high halves.
typedef std::uint16_t U16x16 __attribute__((vector_size(32)));
typedef std::int16_t S16x16 __attribute__((vector_size(32)));
typedef std::uint32_t U32x8 __attribute__((vector_size(32)));
typedef std::int32_t S32x8 __attribute__((vector_size(32)));
typedef float F32x8 __attribute__((vector_size(32)));

// Vertical extremes of the k rows from `top` over every column, 16 columns a
// step with the running extremes in registers.
__attribute__((target_clones("avx2", "default")))
void ColumnExtremes(const unsigned short* top, std::size_t stride, std::uint32_t W, std::uint32_t k,
                    unsigned short* __restrict vlo, unsigned short* __restrict vhi) {
    std::uint32_t x = 0;
    for (; x + 16 <= W; x += 16) {
        U16x16 lo, hi, v;
        std::memcpy(&lo, top + x, sizeof lo);
        hi = lo;
        for (std::uint32_t j = 1; j < k; ++j) {
            std::memcpy(&v, top + j * stride + x, sizeof v);
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        std::memcpy(vlo + x, &lo, sizeof lo);
        std::memcpy(vhi + x, &hi, sizeof hi);
    }
    for (; x < W; ++x) {
        unsigned short lo = top[x], hi = top[x];
        for (std::uint32_t j = 1; j < k; ++j) {
            lo = std::min(lo, top[j * stride + x]);
            hi = std::max(hi, top[j * stride + x]);
        }
        vlo[x] = lo;
        vhi[x] = hi;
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

// The sides whose squares the vector rows count: sums of a square stay below
// 2^24 and counts below 256, so single-precision means truncate exactly.
constexpr std::uint32_t kVectorSide = 15;

// Output columns [0, n) of a row, n >= 16, from the k rows at top and their
// column extremes, 16 at a time (the last step moved back inside the row),
// side k = K (or k when K is 0). Over the whole square, centre included, one
// pass counts the values above h and sums min(v, h), two values to a 16-bit
// add (h < 2^15):
//   sum of the values at or below h = sum min(v, h) - h x above,
// which is erosion's sum (its centre is above h), and dilation's sum of the
// values above h is the square's plain sum minus it (its centre is at or
// below h, so above counts neighbours only).
template <bool erode, std::uint32_t K>
__attribute__((target_clones("avx2", "default")))
void VectorRow(const unsigned short* top, std::size_t stride, std::uint32_t k_given, std::uint32_t n,
               const unsigned short* vlo, const unsigned short* vhi, const std::uint32_t* box_even,
               const std::uint32_t* box_odd, std::uint32_t limit, unsigned short* out) {
    const std::uint32_t k = K != 0 ? K : k_given, square = k * k, r = k / 2;
    std::size_t offset[kVectorSide * kVectorSide];
    for (std::uint32_t s = 0; s < square; ++s) offset[s] = (s / k) * stride + s % k;
    // Erosion changes a centre with above - 1 <= limit neighbours above h,
    // dilation one with above >= limit.
    const std::uint16_t bound = static_cast<std::uint16_t>(std::min(limit, square) + (erode ? 1 : 0));
    for (std::uint32_t next = 0; next < n; next += 16) {
        const std::uint32_t i0 = std::min(next, n - 16);
        // The square sums of the even and the odd lanes (an odd i0 swaps them).
        const std::uint32_t* lane_box[2] = {(i0 & 1 ? box_odd : box_even) + i0 / 2,
                                            i0 & 1 ? box_even + i0 / 2 + 1 : box_odd + i0 / 2};
        // The square's extremes from the columns' and the threshold h of
        // half its range: a value v is above it exactly when v > h.
        U16x16 lo, hi, v0, v1;
        std::memcpy(&lo, vlo + i0, sizeof lo);
        std::memcpy(&hi, vhi + i0, sizeof hi);
        for (std::uint32_t d = 1; d < k; ++d) {
            std::memcpy(&v0, vlo + i0 + d, sizeof v0);
            std::memcpy(&v1, vhi + i0 + d, sizeof v1);
            lo = v0 < lo ? v0 : lo;
            hi = v1 > hi ? v1 : hi;
        }
        const U16x16 range = hi - lo, h = range >> 1;
        S16x16 neg_at_or_below = {};
        U32x8 min_even = {}, min_odd = {};
        std::uint32_t s = 0;
        for (; s + 1 < square; s += 2) {
            std::memcpy(&v0, top + offset[s] + i0, sizeof v0);
            std::memcpy(&v1, top + offset[s + 1] + i0, sizeof v1);
            const U16x16 m0 = v0 < h ? v0 : h, m1 = v1 < h ? v1 : h;
            neg_at_or_below += m0 == v0;
            neg_at_or_below += m1 == v1;
            const U32x8 pair = reinterpret_cast<U32x8>(m0 + m1);
            min_even += pair & 0xFFFFu;
            min_odd += pair >> 16;
        }
        if (s < square) {
            std::memcpy(&v0, top + offset[s] + i0, sizeof v0);
            const U16x16 m0 = v0 < h ? v0 : h;
            neg_at_or_below += m0 == v0;
            const U32x8 single = reinterpret_cast<U32x8>(m0);
            min_even += single & 0xFFFFu;
            min_odd += single >> 16;
        }
        U16x16 c;
        std::memcpy(&c, top + r * stride + r + i0, sizeof c);
        const U16x16 above = reinterpret_cast<U16x16>(neg_at_or_below + static_cast<std::int16_t>(square));
        S16x16 change;
        if constexpr (erode) {
            change = (c > h) & (above <= bound);
        } else {
            change = (c < range - h) & (above >= bound);
        }
        const U32x8 above32 = reinterpret_cast<U32x8>(above), h32 = reinterpret_cast<U32x8>(h);
        U32x8 mean[2];
        for (int odd = 0; odd < 2; ++odd) {
            const U32x8 a = odd ? above32 >> 16 : above32 & 0xFFFFu;
            const U32x8 hv = odd ? h32 >> 16 : h32 & 0xFFFFu;
            const U32x8 at_or_below = (odd ? min_odd : min_even) - hv * a;
            U32x8 sum, count;
            if constexpr (erode) {
                sum = at_or_below;
                count = square - a;
            } else {
                U32x8 box;
                std::memcpy(&box, lane_box[odd], sizeof box);
                sum = box - at_or_below;
                count = a;
            }
            // No count divides by 1 and gives 0, as in Result.
            const S32x8 any = count != 0;
            const U32x8 divisor = count + 1u + reinterpret_cast<U32x8>(any);
            const F32x8 q = __builtin_convertvector(reinterpret_cast<S32x8>(sum), F32x8) /
                            __builtin_convertvector(reinterpret_cast<S32x8>(divisor), F32x8);
            mean[odd] = reinterpret_cast<U32x8>(__builtin_convertvector(q, S32x8) & any);
        }
        const U16x16 result = reinterpret_cast<U16x16>(mean[0] | (mean[1] << 16));
        const U16x16 kept = (result & reinterpret_cast<U16x16>(change)) | (c & ~reinterpret_cast<U16x16>(change));
        std::memcpy(out + i0, &kept, sizeof kept);
    }
}

// Dilation's plain sums of the squares of a row's output columns i (square
// columns i .. i + k - 1), into box_even[i / 2] and box_odd[i / 2]: the
// columns' sums over the k rows split by parity first, so every loop runs
// over contiguous values.
__attribute__((target_clones("avx2", "default")))
void SquareSums(const unsigned short* top, std::size_t stride, std::uint32_t W, std::uint32_t k,
                std::uint32_t* __restrict col_even, std::uint32_t* __restrict col_odd,
                std::uint32_t* __restrict box_even, std::uint32_t* __restrict box_odd) {
    const std::uint32_t pairs = W / 2, r = k / 2, n = W - (k - 1);
    std::uint32_t q = 0;
    for (; q + 8 <= pairs; q += 8) {
        U32x8 even = {}, odd = {}, both;
        for (std::uint32_t j = 0; j < k; ++j) {
            std::memcpy(&both, top + j * stride + 2 * q, sizeof both);
            even += both & 0xFFFFu;
            odd += both >> 16;
        }
        std::memcpy(col_even + q, &even, sizeof even);
        std::memcpy(col_odd + q, &odd, sizeof odd);
    }
    for (; q <= pairs; ++q) {
        std::uint32_t even = 0, odd = 0;
        for (std::uint32_t j = 0; j < k; ++j) {
            const unsigned short* row = top + j * stride + 2 * q;
            if (2 * q < W) even += row[0];
            if (2 * q + 1 < W) odd += row[1];
        }
        col_even[q] = even;
        col_odd[q] = odd;
    }
    const std::uint32_t evens = (n + 1) / 2, odds = n / 2;
    std::copy(col_even, col_even + evens, box_even);
    std::copy(col_odd, col_odd + odds, box_odd);
    for (std::uint32_t e = 1; e <= r; ++e) {
        for (std::uint32_t q = 0; q < evens; ++q) box_even[q] += col_even[q + e];
        for (std::uint32_t q = 0; q < odds; ++q) box_odd[q] += col_odd[q + e];
    }
    for (std::uint32_t e = 0; e < r; ++e) {
        for (std::uint32_t q = 0; q < evens; ++q) box_even[q] += col_odd[q + e];
        for (std::uint32_t q = 0; q < odds; ++q) box_odd[q] += col_even[q + e + 1];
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
    if constexpr (sizeof(Quotient) == 4) {
        if (k <= kVectorSide && n >= 16) {
            if constexpr (!erode)
                SquareSums(top, stride, W, k, s.col_even.data(), s.col_odd.data(), s.box_even.data(),
                           s.box_odd.data());
            const auto row = k == 3 ? VectorRow<erode, 3> : k == 5 ? VectorRow<erode, 5> : VectorRow<erode, 0>;
            return row(top, stride, k, n, vlo, vhi, s.box_even.data(), s.box_odd.data(), limit, o + r);
        }
    }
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
