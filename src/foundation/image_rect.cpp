/*
 * Clips rectangles to an image and gathers the extremes and the 65536-bin histograms of pixel
 * values. A histogram call clears the bins, lets CountValues count raw values in bands of rows on
 * several threads, and applies the value LUT once to the totals. Within a ValueCounts, Count
 * spreads over four tables until Fold sums them into the first; from then on the first alone is
 * read and written. MinMaxInRect scans the pixels itself on the calling thread.
 */
#include "foundation/image_rect.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <vector>

#include "foundation/worker_pool.h"

template <class T>
bool ClipRectToImage(const ip::RasterImage<T>& image, int* rect) {
    int& left = rect[0];
    int& top = rect[1];
    int& right = rect[2];
    int& bottom = rect[3];
    // Widened: reversing INT_MAX must not overflow.
    if (right < left) {
        const std::int64_t l = left, r = right;
        // Left 9 and right 4 become left 5 and right 10, the pixels 5 to 9. r + 1 needs no cap,
        // since r is less than l here.
        left = static_cast<int>(r + 1);
        right = static_cast<int>(l + 1 > INT32_MAX ? INT32_MAX : l + 1);
    }
    if (bottom < top) {
        const std::int64_t t = top, b = bottom;
        top = static_cast<int>(b + 1);
        bottom = static_cast<int>(t + 1 > INT32_MAX ? INT32_MAX : t + 1);
    }
    // A rectangle wholly left of or above the image gets two equal edges of 0 and so fails the
    // final test.
    for (int i = 0; i < 4; ++i)
        if (rect[i] < 0) rect[i] = 0;
    // Signed 64-bit copies keep the comparisons with the int edges signed. An edge is replaced
    // only by something smaller than itself, so the casts back to int fit.
    const std::int64_t W = image.width, H = image.height;
    if (left > W) left = static_cast<int>(W);
    if (right > W) right = static_cast<int>(W);
    if (top > H) top = static_cast<int>(H);
    if (bottom > H) bottom = static_cast<int>(H);
    return left < right && top < bottom;
}

// The template's body is in this source file, so a further pixel type needs its own instantiation
// here.
template bool ClipRectToImage<unsigned char>(const ip::RasterImage<unsigned char>&, int*);
template bool ClipRectToImage<unsigned short>(const ip::RasterImage<unsigned short>&, int*);

namespace {

// A table of another size counts as no LUT, so that indexing it with a 16-bit value stays within
// it.
bool LutInUse(const ValueLut16* lut) { return lut != nullptr && !lut->linear && lut->table.size() == 65536; }

// Tests without changing the rectangle. An empty one fails too, so callers that pass this test
// have at least one pixel.
bool RectWithin(const ip::RasterImage<unsigned short>& image, const int* r) {
    const std::int64_t W = image.width, H = image.height;
    return 0 <= r[0] && r[0] < r[2] && r[2] <= W && 0 <= r[1] && r[1] < r[3] && r[3] <= H;
}

// The vector must not be null; the callers test that first. The fill is needed on reuse as well,
// when the old counts are still there.
unsigned int* PrepareBins(ubrix::vector<unsigned int>* histogram) {
    if (histogram->size() != 65536) histogram->resize(65536);
    std::fill(histogram->data(), histogram->data() + 65536, 0u);
    return histogram->data();
}

}  // namespace

// Four interleaved tables: runs of equal values (flat backgrounds are common)
// would otherwise wait on the previous increment of the same counter.
ValueCounts::ValueCounts() : tables_(4 * 65536, 0) {}

void ValueCounts::Count(const std::uint16_t* p, std::size_t n) {
    std::uint32_t* t = tables_.data();
    std::size_t i = 0;
    if (folded_) {  // the other tables are summed into the first already
        for (; i < n; ++i) ++t[p[i]];
        return;
    }
    // Four neighbours go to four different tables. With n = 10 this loop takes eight values and
    // the next one puts the last two into the first table.
    for (; i + 4 <= n; i += 4) {
        ++t[p[i]];
        ++t[65536 + p[i + 1]];
        ++t[2 * 65536 + p[i + 2]];
        ++t[3 * 65536 + p[i + 3]];
    }
    for (; i < n; ++i) ++t[p[i]];
}

void ValueCounts::Fold() {
    if (folded_) return;
    std::uint32_t* t = tables_.data();
    for (std::uint32_t v = 0; v < 65536; ++v) t[v] += t[65536 + v] + t[2 * 65536 + v] + t[3 * 65536 + v];
    // The other three tables keep their old counts, so without this flag Total would count those
    // pixels twice.
    folded_ = true;
}

// Gives the same sum before and after Fold, so Add, Largest and Histogram accept counts in either
// state.
std::uint32_t ValueCounts::Total(std::uint32_t v) const {
    const std::uint32_t* t = tables_.data();
    return folded_ ? t[v] : t[v] + t[65536 + v] + t[2 * 65536 + v] + t[3 * 65536 + v];
}

void ValueCounts::Add(const ValueCounts& other) {
    Fold();
    std::uint32_t* t = tables_.data();
    for (std::uint32_t v = 0; v < 65536; ++v) t[v] += other.Total(v);
}

std::uint16_t ValueCounts::Largest() const {
    // The test comes before the decrement, so v runs from 65535 to 0 and the loop ends without
    // using a wrapped value.
    for (std::uint32_t v = 65536; v-- > 0;)
        if (Total(v) != 0) return std::uint16_t(v);
    return 0;
}

// bin[out(v)] += count(v): the value LUT is applied to the 65536 bins, not to every pixel.
void ValueCounts::Histogram(const ValueLut16* lut, ubrix::vector<unsigned int>* histogram) const {
    if (!histogram) return;
    unsigned int* bins = PrepareBins(histogram);
    const bool mapped = LutInUse(lut);
    // Several values may share a bin, hence the addition: if the table sends both 3 and 7 to 12,
    // bin 12 gets the sum of their counts.
    for (std::uint32_t v = 0; v < 65536; ++v) bins[mapped ? lut->table[v] : v] += Total(v);
}

// A large area is counted in bands of rows on the workers, each band into
// tables of its own, made, counted and folded on the thread that takes it up:
// one core cannot count 100 megapixels within the time a change notice may
// take. Bands that no worker takes up, or whose tables cannot be made, are
// counted by the calling thread into out.
void CountValues(const ip::RasterImage<unsigned short>& image, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                 std::uint32_t y1, ValueCounts* out) {
    // The differences are unsigned, so the caller must give x0 <= x1 and y0 <= y1, within the
    // image.
    const std::size_t width = x1 - x0;
    const auto count_band = [&](ValueCounts* c, std::uint32_t from, std::uint32_t to) {
        if (width == image.width) {
            c->Count(image.row(from), width * (to - from));  // whole rows are one run
        } else {
            for (std::uint32_t y = from; y < to; ++y) c->Count(image.row(y) + x0, width);
        }
    };
    constexpr std::uint64_t kPixelsPerBand = std::uint64_t(1) << 22;
    const std::uint64_t pixels = std::uint64_t(width) * (y1 - y0);
    // At most one band per 4194304 pixels, per thread and per row. 8000 by 4000 pixels give
    // 32000000 / 4194304 = 7 bands if there are threads enough; below 8388608 pixels the caller
    // counts alone.
    const unsigned bands =
        unsigned(std::min<std::uint64_t>({ubrix::MaxCallThreads(), pixels / kPixelsPerBand, y1 - y0}));
    if (bands <= 1) {
        count_band(out, y0, y1);
        return;
    }
    // Multiplying before dividing makes each band start where the one before ends: 10 rows in 3
    // bands start at offsets 0, 3 and 6, and the end is 10.
    const auto band_start = [&](unsigned b) { return y0 + std::uint32_t(std::uint64_t(y1 - y0) * b / bands); };
    std::vector<std::unique_ptr<ValueCounts>> partial(bands);
    // Bytes rather than vector<bool>, whose packed bits threads could not set independently.
    std::vector<std::uint8_t> left(bands, 0);  // bands a worker could not count
    std::atomic<unsigned> next{1};             // band 0 is the caller's
    {
        ubrix::PoolJob job(bands - 1, [&](unsigned) {
            // fetch_add gives each band number to one taker only, so no two threads write the same
            // entry of partial or left.
            for (unsigned b = next.fetch_add(1); b < bands; b = next.fetch_add(1)) {
                try {
                    auto c = std::make_unique<ValueCounts>();
                    count_band(c.get(), band_start(b), band_start(b + 1));
                    c->Fold();
                    // Stored only once counted and folded, so an entry that is set is complete.
                    partial[b] = std::move(c);
                } catch (const std::bad_alloc&) {
                    left[b] = 1;
                }
            }
        });
        count_band(out, band_start(0), band_start(1));
        for (unsigned b = next.fetch_add(1); b < bands; b = next.fetch_add(1)) count_band(out, band_start(b), band_start(b + 1));
        job.Finish();
    }
    // A band with neither a partial count nor a mark was counted by the caller and is in out
    // already; counting it again would double it.
    for (unsigned b = 1; b < bands; ++b) {
        if (partial[b]) {
            out->Add(*partial[b]);
        } else if (left[b]) {
            count_band(out, band_start(b), band_start(b + 1));
        }
    }
}

bool MinMaxInRect(const ip::RasterImage<unsigned short>& image, const int* rect, const ValueLut16* lut,
                  std::uint16_t* min_out, std::uint16_t* max_out) {
    if (image.width == 0 || image.height == 0 || image.data.size() == 0 || !RectWithin(image, rect)) return false;
    // Reversed starting values: the first pixel replaces both, and the test above has made sure
    // there is one.
    std::uint16_t lo = 65535, hi = 0;
    for (int y = rect[1]; y < rect[3]; ++y) {
        const std::uint16_t* row = image.row(std::uint32_t(y));
        for (int x = rect[0]; x < rect[2]; ++x) {
            lo = std::min(lo, row[x]);
            hi = std::max(hi, row[x]);
        }
    }
    if (LutInUse(lut)) {
        // The LUT need not be monotonic: take the extremes of the values present.
        std::vector<std::uint8_t> present(65536, 0);
        for (int y = rect[1]; y < rect[3]; ++y) {
            const std::uint16_t* row = image.row(std::uint32_t(y));
            for (int x = rect[0]; x < rect[2]; ++x) present[row[x]] = 1;
        }
        // If the table sends 10, 11 and 12 to 900, 50 and 700, an image with all three has the
        // extremes 50 and 900, which the mapped raw extremes 900 and 700 would miss.
        std::uint16_t mlo = 65535, mhi = 0;
        // v is wider than 16 bits so that the loop can end when hi is 65535.
        for (std::uint32_t v = lo; v <= hi; ++v)
            if (present[v]) {
                mlo = std::min(mlo, lut->table[v]);
                mhi = std::max(mhi, lut->table[v]);
            }
        lo = mlo;
        hi = mhi;
    }
    if (min_out) *min_out = lo;
    if (max_out) *max_out = hi;
    return true;
}

void ComputeImageHistogram(const ip::RasterImage<unsigned short>& image, const ValueLut16* lut,
                           ubrix::vector<unsigned int>* histogram) {
    if (!histogram) return;
    // Cleared before the tests below, so an early return leaves 65536 zero bins and not old
    // counts.
    PrepareBins(histogram);
    if (image.data.size() == 0) return;
    ValueCounts counts;
    CountValues(image, 0, image.width, 0, image.height, &counts);
    counts.Histogram(lut, histogram);
}

void ComputeRectHistogram(const ip::RasterImage<unsigned short>& image, const int* rect, const ValueLut16* lut,
                          ubrix::vector<unsigned int>* histogram) {
    if (!histogram) return;
    PrepareBins(histogram);
    if (image.data.size() == 0 || !RectWithin(image, rect)) return;
    ValueCounts counts;
    CountValues(image, std::uint32_t(rect[0]), std::uint32_t(rect[2]), std::uint32_t(rect[1]), std::uint32_t(rect[3]),
                &counts);
    counts.Histogram(lut, histogram);
}
