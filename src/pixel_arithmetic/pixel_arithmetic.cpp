#include "pixel_arithmetic/pixel_arithmetic.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "foundation/interruption_noting_progress.h"
#include "image_input/load_image.h"
#include "pixel_arithmetic/pixel_rule.h"
#include "pixel_arithmetic/result_bounds.h"
#include "processing/noise.h"
#include "processing/row_parallel.h"

namespace pixel_arithmetic {

const char* const kUnknownOperation = "Unknown/unsupported pixel operation requested.";
const char* const kOtherDimensions =
    "Image in the second operand must have the same\ndimentions as the current one (but it haven't)";
const char* const kOperandNotFinite = "The second operand is not a finite number.";
const char* const kNormalizationNotFinite = "The normalization is not a finite number.";
const char* const kOperandImageNotFinite = "The image in the second operand holds values that are not finite numbers.";
const char* const kFloatingPointOverflow = "floating point overflow";

namespace {

using Image = ip::RasterImage<unsigned short>;
using FloatImage = ip::RasterImage<float>;
using processing_detail::ProcessingThreads;
using processing_detail::RunRowBands;

// Rows are computed ahead in chunks of about 2^16 pixels (128 KB), whose old
// rows a ring of 2^21 pixels (4 MB) keeps until their report.
constexpr std::uint64_t kChunkPixels = std::uint64_t(1) << 16;
constexpr std::uint64_t kRingPixels = std::uint64_t(1) << 21;
// Below this many pixels one thread does it all.
constexpr std::uint64_t kThreadedPixels = std::uint64_t(1) << 16;

std::uint64_t PixelCount(const Image& image) { return std::uint64_t(image.width) * image.height; }

unsigned Threads(std::uint64_t pixels, std::uint32_t rows) {
    if (pixels < kThreadedPixels) return 1;
    return std::max(1u, std::min<unsigned>(ProcessingThreads(), rows));
}

// After row y: done (y + 1) x width of width x height, halved together while
// the total does not fit the report's 32 bits.
bool ReportRow(ubrix::ProgressInterface* progress, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    if (!progress) return true;
    std::uint64_t done = (std::uint64_t(y) + 1) * width;
    std::uint64_t total = std::uint64_t(width) * height;
    while (total > 0xFFFFFFFFull) {
        total >>= 1;
        done >>= 1;
    }
    return progress->ReportPixels("Calculating...", "", unsigned(done), unsigned(total));
}

// Computes row y of the result from the image's (unchanged) row y into out.
using RowFunction = std::function<void(std::uint32_t y, const std::uint16_t* in, std::uint16_t* out)>;

// Writes every row and reports after each in order. Rows are computed ahead
// on threads in place, chunk by chunk, each chunk taken by the next free
// thread (the writing one too), its old rows kept in a ring slot until its
// rows are reported, so an interruption after row y can give every later row
// its old value back. Chunks are small, so a thread put aside by the system
// holds back one chunk while the others go on.
void WriteRowsInOrder(Image* image, const RowFunction& row, ubrix::ProgressInterface* progress) {
    const std::uint32_t w = image->width, h = image->height;
    std::uint16_t* pixels = image->data.data();
    const unsigned threads = Threads(PixelCount(*image), h);
    // One thread goes row by row, each old row kept in a single slot it
    // reuses while that stays in the first-level cache.
    const bool alone = threads <= 1;
    const std::uint32_t chunk_rows = alone ? 1 : std::uint32_t(std::clamp<std::uint64_t>(kChunkPixels / w, 1, h));
    const std::uint32_t chunks = std::uint32_t((std::uint64_t(h) + chunk_rows - 1) / chunk_rows);
    const std::uint32_t ring = alone ? 1 : std::uint32_t(std::min<std::uint64_t>(
        chunks, std::max<std::uint64_t>(2, kRingPixels / (std::uint64_t(chunk_rows) * w))));
    std::vector<std::uint16_t> slots(std::size_t(ring) * chunk_rows * w);
    std::vector<std::uint8_t> computed(chunks);  // each written by the thread computing it
    const auto first = [&](std::uint32_t c) { return c * chunk_rows; };
    const auto end = [&](std::uint32_t c) {
        return std::uint32_t(std::min<std::uint64_t>(h, std::uint64_t(c + 1) * chunk_rows));
    };
    const auto slot = [&](std::uint32_t c) { return slots.data() + std::size_t(c % ring) * chunk_rows * w; };
    // Gives rows [y0, end of chunk c) their old values from the chunk's slot.
    const auto restore = [&](std::uint32_t c, std::uint32_t y0) {
        std::memcpy(pixels + std::size_t(y0) * w, slot(c) + std::size_t(y0 - first(c)) * w,
                    std::size_t(end(c) - y0) * w * 2);
    };
    std::uint32_t last = h;  // the row reported last, when interrupted
    const bool completed = processing_detail::RunUnitsInOrder(
        chunks, threads,
        [&](unsigned, std::uint32_t c) {
            std::uint16_t* old_rows = slot(c);
            const std::uint32_t y0 = first(c), y1 = end(c);
            std::memcpy(old_rows, pixels + std::size_t(y0) * w, std::size_t(y1 - y0) * w * 2);
            for (std::uint32_t y = y0; y < y1; ++y)
                row(y, old_rows + std::size_t(y - y0) * w, pixels + std::size_t(y) * w);
            computed[c] = 1;
        },
        [&](std::uint32_t c) {
            for (std::uint32_t y = first(c); y < end(c); ++y) {
                if (!ReportRow(progress, y, w, h)) {
                    last = y;
                    return false;
                }
            }
            return true;
        },
        ring);
    if (completed) return;
    // Every thread is done: the image holds new rows up to the last reported
    // and old ones after it.
    const std::uint32_t c = last / chunk_rows;
    if (last + 1 < end(c)) restore(c, last + 1);
    for (std::uint32_t n = c + 1; n < std::min<std::uint64_t>(chunks, std::uint64_t(c) + ring); ++n)
        if (computed[n]) restore(n, first(n));
}

// Calls f(y0, y1) over bands of rows on threads, for passes that only read.
void ReadRowsInBands(std::uint32_t rows, std::uint64_t pixels,
                     const std::function<void(std::uint32_t, std::uint32_t)>& f) {
    RunRowBands(rows, Threads(pixels, rows), f);
}

// ---- scalar ----

// The result depends only on the pixel value: one entry per value, and the
// values whose result is not finite.
struct ScalarTable {
    std::vector<std::uint16_t> pixel = std::vector<std::uint16_t>(65536);
    std::vector<std::uint8_t> overflows = std::vector<std::uint8_t>(65536);
    bool any_overflow = false;
};

ScalarTable MakeScalarTable(int op, float v, float scale, float offset) {
    ScalarTable t;
    for (std::uint32_t p = 0; p < 65536; ++p) {
        if (!ApplyPixelRule(op, float(p), v, scale, offset, &t.pixel[p])) {
            t.overflows[p] = 1;
            t.any_overflow = true;
        }
    }
    return t;
}

// Whether the image holds a value whose result is not finite.
bool HoldsOverflowingValue(const Image& image, const ScalarTable& t) {
    std::atomic<bool> found{false};
    const std::uint32_t w = image.width;
    const std::uint16_t* pixels = image.data.data();
    ReadRowsInBands(image.height, PixelCount(image), [&](std::uint32_t y0, std::uint32_t y1) {
        const std::uint16_t* p = pixels + std::size_t(y0) * w;
        const std::uint16_t* end = pixels + std::size_t(y1) * w;
        std::uint8_t any = 0;
        for (; p < end && !found.load(std::memory_order_relaxed); p += w)
            for (std::uint32_t x = 0; x < w; ++x) any |= t.overflows[p[x]];
        if (any) found.store(true);
    });
    return found.load();
}

// ---- image ----

// Identity: scale 1 and offset 0, where V = r exactly and the normalisation is left out.
template <int Op, bool Identity>
void ImageRow(const std::uint16_t* __restrict in, const float* __restrict v, std::uint16_t* __restrict out,
              std::uint32_t n, double scale, double offset) {
    for (std::uint32_t i = 0; i < n; ++i) {
        const float r = OperationResult<Op>(float(in[i]), v[i]);
        out[i] = StoredPixel(Identity ? r : float(NormalizedUnrounded(r, scale, offset)));
    }
}

// Whether every pixel's result is finite, checked one by one.
template <int Op>
bool AllResultsFinite(const Image& image, const FloatImage& operand, double scale, double offset) {
    std::atomic<bool> overflow{false};
    const std::uint32_t w = image.width;
    ReadRowsInBands(image.height, PixelCount(image), [&](std::uint32_t y0, std::uint32_t y1) {
        for (std::uint32_t y = y0; y < y1 && !overflow.load(std::memory_order_relaxed); ++y) {
            const std::uint16_t* p = image.data.data() + std::size_t(y) * w;
            const float* v = operand.data.data() + std::size_t(y) * w;
            std::uint16_t unused;
            for (std::uint32_t x = 0; x < w; ++x) {
                if (!ApplyPixelRule<Op>(float(p[x]), v[x], scale, offset, &unused)) {
                    overflow.store(true);
                    return;
                }
            }
        }
    });
    return !overflow.load();
}

// Folds the values' largest |v| and smallest |v| other than 0 into the two;
// false when one is not finite. In vectors of four: the compiler does not
// vectorise a float maximum over a loop by itself (NaN rules).
bool MeasureValues(const float* v, std::size_t n, float* largest, float* smallest) {
    using F4 = float __attribute__((vector_size(16)));
    using I4 = std::int32_t __attribute__((vector_size(16)));
    const F4 most = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    const F4 zero = {0, 0, 0, 0};
    const I4 magnitude = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    F4 high = zero + *largest, low = zero + *smallest;
    I4 bad = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        F4 x;
        std::memcpy(&x, v + i, sizeof x);
        const F4 a = reinterpret_cast<F4>(reinterpret_cast<I4>(x) & magnitude);
        bad |= ~(a <= most);  // NaN and the infinities
        high = a > high ? a : high;
        const F4 nonzero = a > zero ? a : most;
        low = nonzero < low ? nonzero : low;
    }
    bool finite = true;
    for (int k = 0; k < 4; ++k) {
        *largest = high[k] > *largest ? high[k] : *largest;
        *smallest = low[k] < *smallest ? low[k] : *smallest;
        finite = finite && bad[k] == 0;
    }
    for (; i < n; ++i) {
        const float a = std::fabs(v[i]);
        finite = finite && a <= FLT_MAX;
        *largest = a > *largest ? a : *largest;
        if (a > 0 && a < *smallest) *smallest = a;
    }
    return finite;
}

// The largest |v| and the smallest |v| other than 0; false for a value that
// is not finite.
bool MeasureOperand(const FloatImage& operand, OperandRange* range) {
    const std::uint32_t w = operand.width, h = operand.height;
    const unsigned bands = Threads(std::uint64_t(w) * h, h);
    std::vector<OperandRange> part(bands);
    std::vector<std::uint8_t> finite(bands, 1);
    std::atomic<unsigned> next{0};
    RunRowBands(h, bands, [&](std::uint32_t y0, std::uint32_t y1) {
        const unsigned b = next.fetch_add(1);
        const float* v = operand.data.data() + std::size_t(y0) * w;
        const std::size_t n = std::size_t(y1 - y0) * w;
        float largest = 0, smallest = FLT_MAX;
        finite[b] = MeasureValues(v, n, &largest, &smallest);
        part[b].max_abs = largest;
        part[b].min_abs_nonzero = largest > 0 ? smallest : 0;
    });
    *range = OperandRange{};
    for (unsigned b = 0; b < bands; ++b) {
        if (!finite[b]) return false;
        range->max_abs = std::max(range->max_abs, part[b].max_abs);
        if (part[b].min_abs_nonzero > 0 &&
            (range->min_abs_nonzero == 0 || part[b].min_abs_nonzero < range->min_abs_nonzero))
            range->min_abs_nonzero = part[b].min_abs_nonzero;
    }
    return true;
}

template <int Op>
void CombineImageRows(Image* image, const FloatImage& operand, const OperandRange& range, float scale, float offset,
                      ubrix::ProgressInterface* progress) {
    if (!ResultsFit(Op, range, scale, offset) && !AllResultsFinite<Op>(*image, operand, scale, offset))
        throw std::overflow_error(kFloatingPointOverflow);
    const std::uint32_t w = image->width;
    const double s = scale, o = offset;
    const auto row = s == 1.0 && o == 0.0 ? &ImageRow<Op, true> : &ImageRow<Op, false>;
    WriteRowsInOrder(image, [&](std::uint32_t y, const std::uint16_t* in, std::uint16_t* out) {
        row(in, operand.data.data() + std::size_t(y) * w, out, w, s, o);
    }, progress);
}

// ---- random ----

template <int Op>
void RandomRows(Image* image, float sigma, float scale, float offset, ubrix::ProgressInterface* progress) {
    const std::uint32_t w = image->width, h = image->height;
    const double s = scale, o = offset;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint16_t* row = image->data.data() + std::size_t(y) * w;
        for (std::uint32_t x = 0; x < w; ++x) {
            // Within the float range: the field was checked against the deviates' bounds.
            const float v = float(GaussianNoise() * sigma);
            const float r = OperationResult<Op>(float(row[x]), v);
            row[x] = StoredPixel(float(NormalizedUnrounded(r, s, o)));
        }
        if (!ReportRow(progress, y, w, h)) return;
    }
}

// Calls f.template operator()<Op>() for a known operation code.
template <class F>
void ForOperation(int op, F&& f) {
    switch (op) {
        case kSet: return f.template operator()<kSet>();
        case kAdd: return f.template operator()<kAdd>();
        case kSubstract: return f.template operator()<kSubstract>();
        case kMultiply: return f.template operator()<kMultiply>();
        case kDivide: return f.template operator()<kDivide>();
        case kMin: return f.template operator()<kMin>();
        case kMax: return f.template operator()<kMax>();
        case kDifference: return f.template operator()<kDifference>();
        default: throw std::invalid_argument(kUnknownOperation);
    }
}

}  // namespace

void CheckNumbers(int op, int kind, float value, float scale, float offset) {
    if (kind != kScalarOperand && kind != kImageOperand && kind != kRandomOperand)
        throw std::invalid_argument("Unknown/missing type of the second operand.");
    if (kind != kImageOperand && !std::isfinite(value)) throw std::invalid_argument(kOperandNotFinite);
    if (!std::isfinite(scale) || !std::isfinite(offset)) throw std::invalid_argument(kNormalizationNotFinite);
    // An unknown operation has no results; it is refused later, as such.
    if (kind == kRandomOperand && KnownPixelOp(op) && !ResultsFit(op, RandomFieldRange(value), scale, offset))
        throw std::overflow_error(kFloatingPointOverflow);
}

void CombineWithScalar(Image* image, int op, float v, float scale, float offset, ubrix::ProgressInterface* progress) {
    if (!KnownPixelOp(op)) throw std::invalid_argument(kUnknownOperation);
    if (image->empty()) return;
    const ScalarTable table = MakeScalarTable(op, v, scale, offset);
    if (table.any_overflow && HoldsOverflowingValue(*image, table)) throw std::overflow_error(kFloatingPointOverflow);
    const std::uint16_t* lut = table.pixel.data();
    const std::uint32_t w = image->width;
    WriteRowsInOrder(image, [lut, w](std::uint32_t, const std::uint16_t* in, std::uint16_t* out) {
        for (std::uint32_t x = 0; x < w; ++x) out[x] = lut[in[x]];
    }, progress);
}

void CombineWithImage(Image* image, const FloatImage& operand, int op, float scale, float offset,
                      ubrix::ProgressInterface* progress) {
    if (operand.width != image->width || operand.height != image->height)
        throw std::invalid_argument(kOtherDimensions);
    if (!KnownPixelOp(op)) throw std::invalid_argument(kUnknownOperation);
    if (image->empty()) return;
    OperandRange range;
    if (!MeasureOperand(operand, &range)) throw std::invalid_argument(kOperandImageNotFinite);
    ForOperation(op, [&]<int Op>() { CombineImageRows<Op>(image, operand, range, scale, offset, progress); });
}

void CombineWithRandom(Image* image, int op, float sigma, float scale, float offset,
                       ubrix::ProgressInterface* progress) {
    if (image->empty()) return;
    if (!KnownPixelOp(op)) {
        GaussianNoise();  // the first pixel's deviate is drawn before the operation is looked at
        throw std::invalid_argument(kUnknownOperation);
    }
    if (!ResultsFit(op, RandomFieldRange(sigma), scale, offset)) throw std::overflow_error(kFloatingPointOverflow);
    ForOperation(op, [&]<int Op>() { RandomRows<Op>(image, sigma, scale, offset, progress); });
}

void PixelArithmetics(Image* image, int op, int kind, float value, const std::string& image_path, float scale,
                      float offset, ubrix::ProgressInterface* progress) {
    if (image->empty()) return;
    CheckNumbers(op, kind, value, scale, offset);
    if (kind == kImageOperand) {
        FloatImage operand;
        // An operand read that stopped early is not combined.
        ubrix::InterruptionNotingProgress noting(progress);
        LoadImage<float>(image_path.c_str(), &operand, noting.Sink());
        if (noting.Interrupted()) return;
        CombineWithImage(image, operand, op, scale, offset, progress);
    } else if (kind == kRandomOperand) {
        CombineWithRandom(image, op, value, scale, offset, progress);
    } else {
        CombineWithScalar(image, op, value, scale, offset, progress);
    }
}

}  // namespace pixel_arithmetic
