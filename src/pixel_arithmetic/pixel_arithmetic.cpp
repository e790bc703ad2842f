#include "pixel_arithmetic/pixel_arithmetic.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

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

// Rows are computed ahead in chunks of about 2^16 pixels (128 KB), each
// taken by the next free thread, whose old rows a ring of 2^21 pixels (4 MB)
// keeps until their report.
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
// on threads in place, chunk by chunk, the chunk's old rows kept in a ring
// slot until its rows are reported, so an interruption after row y can give
// every later row its old value back. The calling thread reports; a chunk not
// ready when its turn comes is computed by the calling thread when no other
// has taken it; chunks are small, so a thread put aside by the system holds
// back one chunk while the others go on.
class RowsAhead {
public:
    RowsAhead(Image* image, const RowFunction& row, ubrix::ProgressInterface* progress, unsigned threads)
        : image_(image), row_(row), progress_(progress), w_(image->width), h_(image->height) {
        chunk_rows_ = std::uint32_t(std::clamp<std::uint64_t>(kChunkPixels / w_, 1, h_));
        chunks_ = std::uint32_t((std::uint64_t(h_) + chunk_rows_ - 1) / chunk_rows_);
        ring_ = std::uint32_t(
            std::min<std::uint64_t>(chunks_, std::max<std::uint64_t>(2, kRingPixels / (std::uint64_t(chunk_rows_) * w_))));
        const std::size_t chunk = std::size_t(chunk_rows_) * w_;
        slots_.resize(std::size_t(ring_) * chunk);
        written_ = std::make_unique<std::atomic<std::uint32_t>[]>(ring_);
        for (std::uint32_t s = 0; s < ring_; ++s) written_[s].store(0, std::memory_order_relaxed);
        workers_.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;  // the threads started and the writer share the rows
            }
        }
    }
    ~RowsAhead() {
        Stop();
        for (std::thread& t : workers_)
            if (t.joinable()) t.join();
    }

    void Run() {
        for (std::uint32_t c = 0; c < chunks_; ++c) {
            Ready(c);
            for (std::uint32_t y = First(c); y < End(c); ++y) {
                if (!ReportRow(progress_, y, w_, h_)) {
                    Interrupt(c, y);
                    return;
                }
            }
            delivered_.store(c + 1, std::memory_order_release);
            delivered_.notify_all();
        }
    }

private:
    std::uint32_t First(std::uint32_t c) const { return c * chunk_rows_; }
    std::uint32_t End(std::uint32_t c) const {
        return std::uint32_t(std::min<std::uint64_t>(h_, std::uint64_t(c + 1) * chunk_rows_));
    }
    std::uint16_t* Slot(std::uint32_t c) { return slots_.data() + std::size_t(c % ring_) * chunk_rows_ * w_; }
    // Keeps chunk c's old rows in its slot and writes the new ones in place.
    void Compute(std::uint32_t c, std::uint16_t* old_rows) {
        std::uint16_t* pixels = image_->data.data();
        const std::uint32_t y0 = First(c), y1 = End(c);
        std::memcpy(old_rows, pixels + std::size_t(y0) * w_, std::size_t(y1 - y0) * w_ * 2);
        for (std::uint32_t y = y0; y < y1; ++y)
            row_(y, old_rows + std::size_t(y - y0) * w_, pixels + std::size_t(y) * w_);
    }

    // Stopped after row y of chunk c: once every thread is done, the rows
    // after y get their old values back from the slots, so the image holds
    // new rows up to y and old ones after it.
    void Interrupt(std::uint32_t c, std::uint32_t y) {
        Stop();
        for (std::thread& t : workers_)
            if (t.joinable()) t.join();
        std::uint16_t* pixels = image_->data.data();
        if (y + 1 < End(c))
            std::memcpy(pixels + std::size_t(y + 1) * w_, Slot(c) + std::size_t(y + 1 - First(c)) * w_,
                        std::size_t(End(c) - y - 1) * w_ * 2);
        const std::uint32_t taken = std::min(next_.load(std::memory_order_acquire), chunks_);
        for (std::uint32_t n = c + 1; n < taken; ++n) {
            if (written_[n % ring_].load(std::memory_order_acquire) != n + 1) continue;
            std::memcpy(pixels + std::size_t(First(n)) * w_, Slot(n), std::size_t(End(n) - First(n)) * w_ * 2);
        }
    }

    // Chunk c's rows, once computed (here, when no other thread has taken them).
    const std::uint16_t* Ready(std::uint32_t c) {
        std::atomic<std::uint32_t>& written = written_[c % ring_];
        for (unsigned spins = 0;; ++spins) {
            if (written.load(std::memory_order_acquire) == c + 1) return Slot(c);
            std::uint32_t unclaimed = c;  // every chunk before c was taken
            if (next_.compare_exchange_strong(unclaimed, c + 1, std::memory_order_relaxed)) break;
            if (spins >= 64) std::this_thread::yield();
        }
        Compute(c, Slot(c));
        return Slot(c);
    }

    // Takes the next chunk while it fits the ring: its slot is free once the
    // chunk a ring before it is reported.
    void Work() {
        for (;;) {
            std::uint32_t n = next_.load(std::memory_order_relaxed);
            if (n >= chunks_) return;
            const std::uint32_t d = delivered_.load(std::memory_order_acquire);
            if (stop_.load(std::memory_order_relaxed)) return;
            if (n >= std::uint64_t(d) + ring_) {
                delivered_.wait(d, std::memory_order_acquire);
            } else if (next_.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) {
                Compute(n, Slot(n));
                written_[n % ring_].store(n + 1, std::memory_order_release);
            }
        }
    }

    void Stop() {
        stop_.store(true, std::memory_order_relaxed);
        delivered_.store(UINT32_MAX, std::memory_order_release);  // wakes every waiting thread
        delivered_.notify_all();
    }

    Image* image_;
    const RowFunction& row_;
    ubrix::ProgressInterface* progress_;
    std::uint32_t w_, h_, chunk_rows_ = 1, chunks_ = 0, ring_ = 2;
    std::vector<std::uint16_t> slots_;
    std::unique_ptr<std::atomic<std::uint32_t>[]> written_;  // per slot: 1 + the chunk last computed from it
    std::atomic<std::uint32_t> next_{0};                     // the next chunk to take
    std::atomic<std::uint32_t> delivered_{0};                // chunks whose rows are reported
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

void WriteRowsInOrder(Image* image, const RowFunction& row, ubrix::ProgressInterface* progress) {
    const std::uint32_t w = image->width, h = image->height;
    std::uint16_t* pixels = image->data.data();
    const unsigned threads = Threads(PixelCount(*image), h);
    if (threads <= 1) {
        std::vector<std::uint16_t> line(w);
        for (std::uint32_t y = 0; y < h; ++y) {
            std::uint16_t* target = pixels + std::size_t(y) * w;
            row(y, target, line.data());
            std::memcpy(target, line.data(), std::size_t(w) * 2);
            if (!ReportRow(progress, y, w, h)) return;
        }
        return;
    }
    // The writing thread computes too, when it is ahead of the others.
    RowsAhead(image, row, progress, threads - 1).Run();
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
            const float v = float(double(GaussianNoise()) * sigma);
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

// Forwards every report to the window's sink and notes an interruption, so
// that an operand read that stopped early is not combined.
class NotingSink : public ubrix::ProgressInterface {
public:
    explicit NotingSink(ubrix::ProgressInterface* to) : to_(to) {}
    bool Interrupted() const { return interrupted_; }
    bool ReportBytes(const char* a, const char* b, unsigned done, unsigned total) override {
        return Note(to_->ReportBytes(a, b, done, total));
    }
    bool ReportPixels(const char* a, const char* b, unsigned done, unsigned total) override {
        return Note(to_->ReportPixels(a, b, done, total));
    }
    bool ReportPercent(const char* a, const char* b, float done, float total) override {
        return Note(to_->ReportPercent(a, b, done, total));
    }
    bool ReportCount(const char* a, const char* b, unsigned done, unsigned total) override {
        return Note(to_->ReportCount(a, b, done, total));
    }
    bool ReportUnknown(const char* a, const char* b) override { return Note(to_->ReportUnknown(a, b)); }
    void Restart() override { to_->Restart(); }

private:
    bool Note(bool go_on) {
        if (!go_on) interrupted_ = true;
        return go_on;
    }
    ubrix::ProgressInterface* to_;
    bool interrupted_ = false;
};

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
        if (progress) {
            NotingSink sink(progress);
            LoadImage<float>(image_path.c_str(), &operand, &sink);
            if (sink.Interrupted()) return;
        } else {
            LoadImage<float>(image_path.c_str(), &operand, nullptr);
        }
        CombineWithImage(image, operand, op, scale, offset, progress);
    } else if (kind == kRandomOperand) {
        CombineWithRandom(image, op, value, scale, offset, progress);
    } else {
        CombineWithScalar(image, op, value, scale, offset, progress);
    }
}

}  // namespace pixel_arithmetic
