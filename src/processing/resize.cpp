#include "processing/resize.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "foundation/numeric_convert.h"
#include "processing/raster_support.h"
#include "processing/row_parallel.h"

using Image = ip::RasterImage<unsigned short>;

namespace {

// floor(v) plus 1 when the fraction is at least one half, in 64 bits; the
// positions here are never negative, NaN gives 0.
std::uint64_t HalfUp(double v) {
    if (!(v > 0)) return 0;
    const double f = std::floor(v);
    const double r = v - f >= 0.5 ? f + 1.0 : f;
    return r >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(r);
}

enum class Case { copy, half_mean, replicate, block_mean, nearest };

// The case order of the resampling, with every refusal before any work.
Case PickCase(float fx, float fy, ResizeReduceMethod reduce, ResizeEnlargeMethod enlarge) {
    if (fx == 1.0f && fy == 1.0f) return Case::copy;
    if (fx == 0.5f && fy == 0.5f && reduce == kReduceAveraging) return Case::half_mean;
    if (fx > 1.0f || fy > 1.0f) {
        if (fx < 1.0f || fy < 1.0f) throw std::invalid_argument("Sorry, an antidirectional resizing is not supported yet.");
        if (enlarge == kEnlargeReplication) return Case::replicate;
        if (enlarge == kEnlargeInterpolation)
            throw std::invalid_argument("Sorry, the '1st-order Interpolation' method is not implemented yet.");
        throw std::invalid_argument("Invalid enlarge method specified.");
    }
    if (reduce == kReduceAveraging) return Case::block_mean;
    if (reduce == kReduceNearest) return Case::nearest;
    throw std::invalid_argument("Invalid reduce method specified.");
}

// Ends (exclusive) of the source blocks of every output position: block i is
// [ends[i - 1], ends[i]) with ends[-1] = 0, clamped into the source. An empty
// block (the single-precision positions can stop short of the next pixel near
// the edge) becomes the one nearest source index.
struct Blocks {
    std::vector<std::uint32_t> first, last;  // inclusive
};

Blocks ReductionBlocks(std::uint32_t src_size, std::uint32_t out_size, float factor) {
    Blocks b;
    b.first.resize(out_size);
    b.last.resize(out_size);
    std::uint64_t begin = 0;
    for (std::uint32_t i = 0; i < out_size; ++i) {
        const float q = static_cast<float>(std::uint64_t(i) + 1) / factor;
        const std::uint64_t end = std::min<std::uint64_t>(src_size, HalfUp(q));
        if (end > begin) {
            b.first[i] = std::uint32_t(begin);
            b.last[i] = std::uint32_t(end - 1);
        } else {
            const std::uint32_t nearest = std::uint32_t(std::min<std::uint64_t>(begin, src_size - 1));
            b.first[i] = b.last[i] = nearest;
        }
        begin = std::max(begin, end);
    }
    return b;
}

// Source index of every output position for nearest neighbours: the position
// accumulated in single precision, rounded half up, kept inside the source.
std::vector<std::uint32_t> NearestIndices(std::uint32_t src_size, std::uint32_t out_size, float factor) {
    std::vector<std::uint32_t> index(out_size);
    const float step = 1.0f / factor;
    float pos = 0;
    for (std::uint32_t i = 0; i < out_size; ++i) {
        if (i > 0) pos += step;
        index[i] = std::uint32_t(std::min<std::uint64_t>(src_size - 1, HalfUp(pos)));
    }
    return index;
}

// Source index of every output position for replication.
std::vector<std::uint32_t> ReplicationIndices(std::uint32_t src_size, std::uint32_t out_size, float factor) {
    std::vector<std::uint32_t> index(out_size);
    std::uint64_t begin = 0;
    for (std::uint32_t s = 0; s < src_size && begin < out_size; ++s) {
        const float p = static_cast<float>(std::uint64_t(s) + 1) * factor;
        const std::uint64_t end = std::min<std::uint64_t>(out_size, HalfUp(p));
        for (std::uint64_t o = begin; o < end; ++o) index[o] = s;
        begin = std::max(begin, end);
    }
    // The last end is the target size itself; this only guards rounding.
    for (std::uint64_t o = begin; o < out_size; ++o) index[o] = src_size - 1;
    return index;
}

#ifdef __SSE2__
// Means of the pairs in 16 source pixels at a and, when b is given, of the
// 2 x 2 blocks with the 16 below them at b: 8 outputs. The values are biased
// by -32768 so pairs add in signed 16-bit multiply-adds, and the shifted
// biased sums land exactly on the biased means, which pack back with signed
// saturation.
inline __m128i HalfMeans(const unsigned short* a, const unsigned short* b) {
    const __m128i bias = _mm_set1_epi16(-32768), ones = _mm_set1_epi16(1);
    auto pairs = [&](const unsigned short* p) {
        return _mm_madd_epi16(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), bias), ones);
    };
    __m128i lo = pairs(a), hi = pairs(a + 8);
    if (b != nullptr) {
        lo = _mm_srai_epi32(_mm_add_epi32(lo, pairs(b)), 2);
        hi = _mm_srai_epi32(_mm_add_epi32(hi, pairs(b + 8)), 2);
    } else {
        lo = _mm_srai_epi32(lo, 1);
        hi = _mm_srai_epi32(hi, 1);
    }
    return _mm_xor_si128(_mm_packs_epi32(lo, hi), bias);
}
#endif

// Output rows [j0, j1) of the 2 x 2 means: each source row read once, eight
// outputs a step (with SSE2), the columns past the last whole step pixel by
// pixel.
void HalfMeanRows(const Image& src, Image* dst, std::uint32_t ox, std::uint32_t oy, std::uint32_t j0,
                  std::uint32_t j1) {
    const std::uint32_t W = src.width, H = src.height;
#ifdef __SSE2__
    const std::uint32_t pairs = W / 2, vector_pairs = pairs & ~7u;
#else
    const std::uint32_t pairs = W / 2, vector_pairs = 0;
#endif
    for (std::uint32_t i = j0; i < j1; ++i) {
        const unsigned short* r0 = src.row(2 * i);
        const unsigned short* r1 = 2 * i + 1 < H ? src.row(2 * i + 1) : nullptr;
        unsigned short* o = dst->row(oy + i) + ox;
#ifdef __SSE2__
        for (std::uint32_t j = 0; j < vector_pairs; j += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j),
                             HalfMeans(r0 + 2 * j, r1 != nullptr ? r1 + 2 * j : nullptr));
#endif
        if (r1 != nullptr) {
            for (std::uint32_t j = vector_pairs; j < pairs; ++j)
                o[j] = static_cast<unsigned short>((std::uint32_t(r0[2 * j]) + r0[2 * j + 1] + r1[2 * j] + r1[2 * j + 1]) >> 2);
            if (W & 1) o[pairs] = static_cast<unsigned short>((std::uint32_t(r0[W - 1]) + r1[W - 1]) >> 1);
        } else {
            for (std::uint32_t j = vector_pairs; j < pairs; ++j)
                o[j] = static_cast<unsigned short>((std::uint32_t(r0[2 * j]) + r0[2 * j + 1]) >> 1);
            if (W & 1) o[pairs] = r0[W - 1];
        }
    }
}

// Column sums of the block's source rows, S 32-bit while a block is at most
// 65537 rows high.
template <class S>
__attribute__((target_clones("avx2", "default")))
void AddRows(const Image& src, std::uint32_t first, std::uint32_t last, S* __restrict sums) {
    const std::uint32_t W = src.width;
    const unsigned short* s = src.row(first);
    for (std::uint32_t x = 0; x < W; ++x) sums[x] = s[x];
    for (std::uint32_t y = first + 1; y <= last; ++y) {
        s = src.row(y);
        for (std::uint32_t x = 0; x < W; ++x) sums[x] += s[x];
    }
}

// The width of every block but the last when the blocks tile the source
// from its start in equal widths (an integer reduction; the last may be
// narrower), else 0.
std::uint32_t UniformWidth(const Blocks& b) {
    const std::size_t count = b.first.size();
    if (count == 0 || b.first[0] != 0) return 0;
    const std::uint64_t n = std::uint64_t(b.last[0]) + 1;
    for (std::size_t i = 1; i < count; ++i) {
        if (b.first[i] != i * n) return 0;
        if (i + 1 < count ? b.last[i] != b.first[i] + n - 1 : b.last[i] < b.first[i]) return 0;
    }
    return std::uint32_t(n);
}

// n / d with the fraction discarded, d >= 1.
inline std::uint32_t Divide(std::uint32_t n, std::uint32_t d, const processing_detail::ExactDivider& by) {
    return d == 1 ? n : by(n);
}

// Output rows [j0, j1) of the block means: each block summed exactly in 64
// bits (column sums over the block's rows, then prefix sums across them) and
// divided with the fraction discarded. A double quotient of an exact sum
// truncates exactly: it errs by less than 2^-37 below 65536, and a fraction
// lies at least 1 / count (count < 2^32) from the next integer. Blocks of
// one width `uniform` whose sums fit 32 bits add their column sums directly
// and divide by a multiply, which gives the same truncated quotients.
template <class S>
void BlockMeanRows(const Image& src, Image* dst, std::uint32_t ox, std::uint32_t oy, const Blocks& bx,
                   const Blocks& by, std::uint32_t uniform, std::uint32_t j0, std::uint32_t j1) {
    const std::uint32_t W = src.width, w = std::uint32_t(bx.first.size());
    std::vector<S> sums(W);
    std::vector<std::uint64_t> prefix(std::size_t(W) + 1);
    for (std::uint32_t j = j0; j < j1; ++j) {
        AddRows(src, by.first[j], by.last[j], sums.data());
        const std::uint32_t rows = by.last[j] - by.first[j] + 1;
        unsigned short* o = dst->row(oy + j) + ox;
        if (uniform != 0 && std::uint64_t(rows) * uniform <= 65537) {
            const std::uint32_t count = rows * uniform;
            const processing_detail::ExactDivider divide(std::max(2u, count));
            for (std::uint32_t i = 0; i + 1 < w; ++i) {
                const S* p = sums.data() + std::size_t(i) * uniform;
                std::uint32_t sum = 0;
                for (std::uint32_t t = 0; t < uniform; ++t) sum += std::uint32_t(p[t]);
                o[i] = static_cast<unsigned short>(Divide(sum, count, divide));
            }
            const std::uint32_t last_width = bx.last[w - 1] - bx.first[w - 1] + 1, last_count = rows * last_width;
            std::uint32_t sum = 0;
            for (std::uint32_t x = bx.first[w - 1]; x <= bx.last[w - 1]; ++x) sum += std::uint32_t(sums[x]);
            const processing_detail::ExactDivider divide_last(std::max(2u, last_count));
            o[w - 1] = static_cast<unsigned short>(Divide(sum, last_count, divide_last));
            continue;
        }
        std::uint64_t run = 0;
        prefix[0] = 0;
        for (std::uint32_t x = 0; x < W; ++x) prefix[x + 1] = run += sums[x];
        for (std::uint32_t i = 0; i < w; ++i) {
            const std::uint64_t sum = prefix[bx.last[i] + 1] - prefix[bx.first[i]];
            const double count = double(rows) * double(bx.last[i] - bx.first[i] + 1);
            o[i] = static_cast<unsigned short>(static_cast<std::uint64_t>(double(sum) / count));
        }
    }
}

// Output rows [j0, j1) read source row ys[j] at columns xs; a row that
// repeats the one before it in the band is copied.
void GatherRows(const Image& src, Image* dst, std::uint32_t ox, std::uint32_t oy, const std::vector<std::uint32_t>& xs,
                const std::vector<std::uint32_t>& ys, std::uint32_t j0, std::uint32_t j1) {
    const std::uint32_t w = std::uint32_t(xs.size());
    for (std::uint32_t j = j0; j < j1; ++j) {
        unsigned short* o = dst->row(oy + j) + ox;
        if (j > j0 && ys[j] == ys[j - 1]) {
            std::memcpy(o, dst->row(oy + j - 1) + ox, std::size_t(w) * sizeof(unsigned short));
            continue;
        }
        const unsigned short* s = src.row(ys[j]);
        for (std::uint32_t i = 0; i < w; ++i) o[i] = s[xs[i]];
    }
}

// Destination rows in chunks over threads, four a thread, each taken by the
// next free thread; `per_row` weighs a row's work in output pixels, so narrow
// results stay on one thread.
template <class Band>
void InBands(std::uint32_t h, std::uint64_t per_row, Band&& band) {
    constexpr std::uint64_t kMinPixelsPerBand = 1u << 16;
    const std::uint64_t rows = std::max<std::uint64_t>(1, kMinPixelsPerBand / std::max<std::uint64_t>(1, per_row));
    const std::uint32_t least = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, UINT32_MAX));
    const unsigned threads = processing_detail::SegmentCount(h, least);
    const std::uint32_t chunk = std::max<std::uint32_t>(least, h / (4 * threads) + 1);
    processing_detail::RunRowChunks(h, threads, chunk, band);
}

}  // namespace

std::uint64_t ResizeTargetSize(std::uint32_t size, float factor) {
    return HalfUp(static_cast<float>(size) * factor);
}

void ResizeRaster(const Image& src, float fx, float fy, ResizeReduceMethod reduce, ResizeEnlargeMethod enlarge,
                  Image* dst, std::uint32_t ox, std::uint32_t oy) {
    if (dst == nullptr || src.empty()) return;
    const std::uint64_t w64 = ResizeTargetSize(src.width, fx), h64 = ResizeTargetSize(src.height, fy);
    if (w64 > dst->width || ox > dst->width - w64 || h64 > dst->height || oy > dst->height - h64)
        throw std::invalid_argument("The provided image is too small to store result.");
    Case c = PickCase(fx, fy, reduce, enlarge);
    const std::uint32_t w = std::uint32_t(w64), h = std::uint32_t(h64);
    if (w == 0 || h == 0) return;
    // Above 2^24 pixels a side is no exact float, so the target of a factor 1
    // or 0.5 can miss the source's size by a pixel: the general paths, which
    // keep every index inside the source, take those.
    const bool exact_copy = w == src.width && h == src.height;
    if (c == Case::half_mean && (w != src.width / 2 + src.width % 2 || h != src.height / 2 + src.height % 2))
        c = Case::block_mean;
    switch (c) {
        case Case::copy:
            if (!exact_copy) {
                std::vector<std::uint32_t> xs(w), ys(h);
                for (std::uint32_t i = 0; i < w; ++i) xs[i] = std::min(i, src.width - 1);
                for (std::uint32_t j = 0; j < h; ++j) ys[j] = std::min(j, src.height - 1);
                InBands(h, w, [&](std::uint32_t j0, std::uint32_t j1) { GatherRows(src, dst, ox, oy, xs, ys, j0, j1); });
                break;
            }
            InBands(h, w, [&](std::uint32_t j0, std::uint32_t j1) {
                for (std::uint32_t y = j0; y < j1; ++y)
                    std::memcpy(dst->row(oy + y) + ox, src.row(y), std::size_t(w) * sizeof(unsigned short));
            });
            break;
        case Case::half_mean:
            InBands(h, 2 * std::uint64_t(src.width),
                    [&](std::uint32_t j0, std::uint32_t j1) { HalfMeanRows(src, dst, ox, oy, j0, j1); });
            break;
        case Case::block_mean: {
            const Blocks bx = ReductionBlocks(src.width, w, fx), by = ReductionBlocks(src.height, h, fy);
            std::uint32_t tallest = 0;
            for (std::uint32_t j = 0; j < h; ++j) tallest = std::max(tallest, by.last[j] - by.first[j] + 1);
            const std::uint64_t per_row = std::uint64_t(src.width) * src.height / h;
            const std::uint32_t uniform = UniformWidth(bx);
            InBands(h, per_row, [&](std::uint32_t j0, std::uint32_t j1) {
                if (tallest <= 65537) {
                    BlockMeanRows<std::uint32_t>(src, dst, ox, oy, bx, by, uniform, j0, j1);
                } else {
                    BlockMeanRows<std::uint64_t>(src, dst, ox, oy, bx, by, uniform, j0, j1);
                }
            });
            break;
        }
        case Case::replicate: {
            const auto xs = ReplicationIndices(src.width, w, fx), ys = ReplicationIndices(src.height, h, fy);
            InBands(h, w, [&](std::uint32_t j0, std::uint32_t j1) { GatherRows(src, dst, ox, oy, xs, ys, j0, j1); });
            break;
        }
        case Case::nearest: {
            const auto xs = NearestIndices(src.width, w, fx), ys = NearestIndices(src.height, h, fy);
            InBands(h, w, [&](std::uint32_t j0, std::uint32_t j1) { GatherRows(src, dst, ox, oy, xs, ys, j0, j1); });
            break;
        }
    }
}

void ResizeByFactors(const Image& src, float fx, float fy, ResizeReduceMethod reduce, ResizeEnlargeMethod enlarge,
                     Image* dst) {
    if (dst == nullptr) return;
    const std::uint64_t w = src.empty() ? 0 : ResizeTargetSize(src.width, fx);
    const std::uint64_t h = src.empty() ? 0 : ResizeTargetSize(src.height, fy);
    if (w > UINT32_MAX || h > UINT32_MAX || w * h > UINT32_MAX)
        throw std::invalid_argument("Some of resize factors are invalid or not specified at all.");
    if (w == 0 || h == 0) return dst->resize(0, 0);
    PickCase(fx, fy, reduce, enlarge);
    const float psx = src.pixel_size_x / fx, psy = src.pixel_size_y / fy;
    Image result;
    result.resize(std::uint32_t(w), std::uint32_t(h));
    ResizeRaster(src, fx, fy, reduce, enlarge, &result, 0, 0);
    processing_detail::AdoptPixels(result, dst, false);
    dst->pixel_size_x = psx;
    dst->pixel_size_y = psy;
}
