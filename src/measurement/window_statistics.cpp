/*
 * Computes mean, deviation, median and signal-to-noise ratios over a pixel rectangle, reading the
 * pixels raw or through a lookup table. MeanInRect, StdevInRect and MedianInRect each walk the
 * pixels for one figure, whereas ComputeWindowStatistics gathers its figures in a single walk.
 * ComputeLineSnr and ComputeWindowStatistics both reduce the rectangle to one mean and one
 * deviation per line and hand these to FinishLineSnr, which takes the medians and ratios. Sums
 * stay in integers until the final division, except in StdevInRect, which adds squared distances
 * from a mean the caller supplies.
 */
#include "measurement/window_statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/array_stats.h"

namespace measurement {
namespace {

struct RawValue {
    std::uint32_t operator()(std::uint16_t v) const { return v; }
};
// Borrows the LUT's table, so the LUT must outlive the call; a 16-bit pixel indexes it unchecked,
// which takes 65536 entries. The result is widened to 32 bits so that squaring it stays unsigned.
struct LutValue {
    const std::uint16_t* table;
    std::uint32_t operator()(std::uint16_t v) const { return table[v]; }
};

// Runs f with the value mapping of the LUT, chosen once outside the pixel loops.
template <class F>
auto WithValues(const ValueLut* lut, F&& f) {
    if (lut != nullptr) return f(LutValue{lut->table.data()});
    return f(RawValue{});
}

// Sums of the values and of their squares: exact in integers, so the mean and
// the deviation come out of one pass without cancellation.
struct Moments {
    std::uint64_t n = 0;
    std::uint64_t sum = 0;
    unsigned __int128 squares = 0;

    // Needs n of at least 1; at 0 the division is 0 / 0 and gives NaN.
    double Mean() const { return double(sum) / double(n); }
    double Stdev() const {
        if (n < 2) return 0;
        // n times the squares is at least the squared sum, so the unsigned subtraction does not
        // wrap. The values 1, 2 and 3 give 3 * 14 - 6 * 6 = 6, which over 3 * 2 is 1, with root 1.
        // The cast comes before the multiplication to keep the squared sum from overflowing 64
        // bits.
        const unsigned __int128 numerator = squares * n - (unsigned __int128)sum * sum;
        return double(std::sqrt((long double)numerator / ((long double)n * (long double)(n - 1))));
    }
};

// Sums of one row segment; a row of up to 2^32 values of 16 bits keeps its
// squares within 64 bits.
template <class Map>
inline void AddRow(const std::uint16_t* p, std::uint64_t count, Map map, Moments* m) {
    std::uint64_t s = 0, q = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t x = map(p[i]);
        s += x;
        // 65535 squared is 4294836225, just under 2^32, so the 32-bit product is exact before it
        // is widened.
        q += std::uint64_t(x * x);
    }
    m->n += count;
    m->sum += s;
    m->squares += q;
}

// Median line mean, median line deviation and the two ratios from the lines' moments.
LineSnr FinishLineSnr(const std::vector<double>& means, const std::vector<double>& stdevs, std::int64_t length,
                      float srb_mm) {
    LineSnr r;
    double m = 0, s = 0;
    const bool have_m = ArrayMedian(means.data(), std::uint32_t(means.size()), &m);
    const bool have_s = ArrayMedian(stdevs.data(), std::uint32_t(stdevs.size()), &s);
    r.median_line_mean = have_m ? float(m) : -1.0f;
    r.median_line_stdev = have_s ? float(s) : -1.0f;
    // A median deviation of 0, as in a uniform window or with lines of one pixel, leaves both
    // ratios at -1.
    if (s > 0) r.unnormalised_snr = float(m / s);
    if (srb_mm > 0 && s > 0) {
        // S_N = S * SRb / 0.0886 mm
        const double normalised_stdev = s * 11.286681715575622 * srb_mm;
        // The factor above is 1 / 0.0886. With a mean of 1000, a deviation of 10, srb_mm at 0.1
        // and 210 or more pixels per line, the denominator is about 11.29 and the ratio about
        // 88.6.
        const double denominator = double(SnrStdevCorrection(length)) * normalised_stdev;
        if (denominator > 0) r.normalised_snr = float(m / denominator);
    }
    return r;
}

}  // namespace

bool MeanInRect(const Image16& image, const PixelRect& rect, const ValueLut* lut, double* mean) {
    if (mean == nullptr || !RectInsideImage(image, rect)) return false;
    std::uint64_t sum = 0;
    WithValues(lut, [&](auto map) {
        for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
            const std::uint16_t* p = image.row(std::uint32_t(y)) + rect.x0;
            for (std::uint64_t i = 0, n = rect.Width(); i < n; ++i) sum += map(p[i]);
        }
        return 0;
    });
    *mean = double(sum) / double(rect.Count());
    return true;
}

// The mean should come from MeanInRect over the same rectangle and LUT: the squares are taken
// around whatever value is passed, and one other than the true mean raises the result.
bool StdevInRect(const Image16& image, const PixelRect& rect, const ValueLut* lut, double mean, double* stdev) {
    if (stdev == nullptr || !RectInsideImage(image, rect)) return false;
    const std::uint64_t count = rect.Count();
    if (count < 2) {
        *stdev = 0;
        return true;
    }
    double sum = 0;
    WithValues(lut, [&](auto map) {
        for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
            const std::uint16_t* p = image.row(std::uint32_t(y)) + rect.x0;
            for (std::uint64_t i = 0, n = rect.Width(); i < n; ++i) {
                const double d = double(map(p[i])) - mean;
                sum += d * d;
            }
        }
        return 0;
    });
    *stdev = std::sqrt(sum / double(count - 1));
    return true;
}

bool MedianInRect(const Image16& image, const PixelRect& rect, const ValueLut* lut, std::uint16_t* median) {
    if (median == nullptr || !RectInsideImage(image, rect)) return false;
    // Counting instead of sorting a copy: the same order statistic in linear time.
    std::vector<std::uint32_t> counts(65536, 0);
    WithValues(lut, [&](auto map) {
        for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
            const std::uint16_t* p = image.row(std::uint32_t(y)) + rect.x0;
            for (std::uint64_t i = 0, n = rect.Width(); i < n; ++i) ++counts[map(p[i])];
        }
        return 0;
    });
    // The rank counts from zero: the values 1, 2, 3, 4 give rank 2, and the running count first
    // exceeds it at value 3, the upper middle. With >= in the test below, the scan would stop at
    // 2.
    const std::uint64_t rank = rect.Count() / 2;
    std::uint64_t seen = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) {
        seen += counts[v];
        if (seen > rank) {
            *median = std::uint16_t(v);
            break;
        }
    }
    return true;
}

float SnrStdevCorrection(std::int64_t n) {
    static const float table[22] = {0.0f,     8.343f,    18.33765f, 28.33613f, 38.3354f,  48.33497f,
                                    58.33469f, 68.33449f, 78.33434f, 88.33423f, 98.33414f, 108.3341f,
                                    118.3341f, 128.3339f, 138.3339f, 148.3339f, 158.3338f, 168.3338f,
                                    178.3338f, 188.3338f, 198.3337f, 210.0f};
    // Turning away n below 1 also keeps m above 0 in the division: table[0] is 0, but r is then at
    // least 1.
    if (n < 1) return 0;
    if (n >= 210) return 1;
    // Entry k belongs to n = 10k, and lengths between are interpolated. For n = 25, halfway from
    // 18.33765 to 28.33613, m is about 23.337 and the result is sqrt(24 / 23.337), about 1.014. n
    // up to 209 gives k up to 20, so table[k + 1] stays within the 22 entries.
    const std::int64_t k = n / 10;
    const std::int64_t r = n - 10 * k;
    const float m = float(table[k] + double(r) * (table[k + 1] - table[k]) * 0.1);
    const float quotient = float(n - 1) / m;
    return std::sqrt(quotient);
}

LineSnr ComputeLineSnr(const Image16& image, const PixelRect& rect, const ValueLut* lut, bool horizontal,
                       float srb_mm) {
    std::vector<double> means, stdevs;
    const bool have_image = !image.empty() && image.width != 0 && image.height != 0;
    const std::int64_t w = image.width, h = image.height;
    std::int64_t length = 0;
    if (horizontal) {
        length = std::int64_t(rect.x1) - rect.x0;
        // Along the lines the rectangle must lie inside the image as a whole, because length is
        // the sample count of every line and enters the correction. Across them it is clipped: y0
        // = -5 and y1 = 3 use rows 0 to 2.
        if (have_image && rect.x0 >= 0 && rect.x0 < rect.x1 && rect.x1 <= w) {
            const std::int64_t first = std::max<std::int64_t>(rect.y0, 0), last = std::min<std::int64_t>(rect.y1, h);
            WithValues(lut, [&](auto map) {
                for (std::int64_t y = first; y < last; ++y) {
                    Moments m;
                    AddRow(image.row(std::uint32_t(y)) + rect.x0, std::uint64_t(length), map, &m);
                    means.push_back(m.Mean());
                    stdevs.push_back(m.Stdev());
                }
                return 0;
            });
        }
    } else {
        length = std::int64_t(rect.y1) - rect.y0;
        if (have_image && rect.y0 >= 0 && rect.y0 < rect.y1 && rect.y1 <= h) {
            const std::int64_t first = std::max<std::int64_t>(rect.x0, 0), last = std::min<std::int64_t>(rect.x1, w);
            // Without this test an inverted range would give a negative difference, which turns
            // into a huge vector size.
            if (first < last) {
                // Walk the rows once, every column collecting its own sums.
                std::vector<Moments> columns(std::size_t(last - first));
                WithValues(lut, [&](auto map) {
                    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
                        const std::uint16_t* p = image.row(std::uint32_t(y)) + first;
                        for (std::size_t c = 0; c < columns.size(); ++c) {
                            const std::uint32_t x = map(p[c]);
                            columns[c].sum += x;
                            columns[c].squares += std::uint64_t(x * x);
                        }
                    }
                    return 0;
                });
                for (Moments& m : columns) {
                    // Set once here, because each column has received exactly one value per row.
                    m.n = std::uint64_t(length);
                    means.push_back(m.Mean());
                    stdevs.push_back(m.Stdev());
                }
            }
        }
    }
    return FinishLineSnr(means, stdevs, length, srb_mm);
}

namespace {

// The smallest, median and largest value of n samples (at least one) from
// their counts per value.
void RanksFromCounts(const std::vector<std::uint32_t>& counts, std::uint64_t n, WindowStatistics* r) {
    // At least one sample is what ends the two while loops: with every count zero they would run
    // past the ends of the vector.
    std::uint32_t v = 0;
    while (counts[v] == 0) ++v;
    r->min = std::uint16_t(v);
    const std::uint64_t rank = n / 2;
    std::uint64_t seen = 0;
    for (v = 0; v < 65536; ++v) {
        seen += counts[v];
        if (seen > rank) break;
    }
    r->median = std::uint16_t(v);
    v = 65535;
    while (counts[v] == 0) --v;
    r->max = std::uint16_t(v);
}

}  // namespace

bool ComputeWindowStatistics(const Image16& image, const PixelRect& rect, const ValueLut* lut, float srb_mm,
                             WindowStatistics* result) {
    if (result == nullptr || !RectInsideImage(image, rect)) return false;
    const std::uint64_t width = rect.Width();
    // One pass: the raw values' histogram (min, median and max once mapped) and
    // each row's sums (mean, deviation and the row SNR).
    std::vector<std::uint32_t> counts(65536, 0);
    std::vector<double> means, stdevs;
    means.reserve(std::size_t(rect.Height()));
    stdevs.reserve(std::size_t(rect.Height()));
    Moments total;
    WithValues(lut, [&](auto map) {
        for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
            const std::uint16_t* p = image.row(std::uint32_t(y)) + rect.x0;
            Moments row;
            std::uint64_t s = 0, q = 0;
            for (std::uint64_t i = 0; i < width; ++i) {
                const std::uint16_t v = p[i];
                ++counts[v];
                const std::uint32_t x = map(v);
                s += x;
                q += std::uint64_t(x * x);
            }
            row.n = width;
            row.sum = s;
            row.squares = q;
            total.n += width;
            total.sum += s;
            total.squares += q;
            means.push_back(row.Mean());
            stdevs.push_back(row.Stdev());
        }
        return 0;
    });
    // The raw histogram becomes the histogram of the mapped values.
    if (lut != nullptr) {
        std::vector<std::uint32_t> mapped(65536, 0);
        const std::uint16_t* table = lut->table.data();
        // Mapping the histogram, rather than the three raw ranks, keeps the order right for any
        // table: an inverting one turns the raw minimum into the maximum. The addition merges raw
        // values that share one mapped value.
        for (std::uint32_t v = 0; v < 65536; ++v) mapped[table[v]] += counts[v];
        counts.swap(mapped);
    }
    WindowStatistics r;
    r.samples = total.n;
    RanksFromCounts(counts, total.n, &r);
    r.mean = total.Mean();
    r.stdev = total.Stdev();
    r.snr = FinishLineSnr(means, stdevs, std::int64_t(width), srb_mm);
    *result = r;
    return true;
}

}  // namespace measurement
