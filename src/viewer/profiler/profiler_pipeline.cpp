/*
 * Turns the pixels under a grid of points into a one-dimensional float profile, then transforms
 * and measures it. Sampling maps each pixel through the lookup table and yields one value per grid
 * column; smoothing writes those into a second vector. Trend removal, differencing and summing
 * rewrite an array in place at the same length, while the spectrum replaces the vector with a
 * shorter one. The functions keep no state between calls, so the caller decides which steps run
 * and in what order. Statistics and interpolation only read the values.
 */
#include "viewer/profiler/profiler_pipeline.h"

#include <cmath>
#include <limits>
#include <new>
#include <algorithm>

#include "foundation/array_stats.h"
#include "processing/fftw_support.h"
#include "processing/row_parallel.h"

namespace profiler {

namespace {

// Whether a point lies inside the image, and its pixel there. Coord is float
// when it holds both sizes exactly (always, below 2^24 pixels), else double;
// a NaN fails every test.
template <class Coord>
inline bool Inside(const ip::point<float>& p, Coord w, Coord h, std::uint32_t* x, std::uint32_t* y) {
    // The range is tested before the conversion, since truncation would turn -0.5 into pixel 0. On
    // false, x and y stay unwritten.
    if (!(Coord(p.x) >= 0) || !(Coord(p.y) >= 0) || !(Coord(p.x) < w) || !(Coord(p.y) < h)) return false;
    *x = std::uint32_t(p.x);
    *y = std::uint32_t(p.y);
    return true;
}

// Columns are summed in blocks across all rows, so the image area of one
// block stays in the cache while the rows cross it; Sum holds rows x 65535.
// Large grids split their blocks over threads (each writes its own columns).
constexpr std::uint32_t kBlock = 256;
constexpr std::uint64_t kThreadedPoints = std::uint64_t(1) << 20;

// Averages each column over the points that fall inside the image. Points outside reduce the
// divisor instead of pulling the mean towards 0; a column with no point inside gives 0.
template <class Sum, class Coord>
void SampleWide(const ip::RasterImage<unsigned short>& image, const unsigned short* table,
                const ubrix::array2d<ip::point<float> >& grid, float* out) {
    const std::uint32_t n = grid.width, rows = grid.height;
    const Coord w = Coord(image.width), h = Coord(image.height);
    const std::size_t stride = image.width;
    const unsigned short* pixels = image.data.data();
    const ip::point<float>* points = grid.data.data();
    const auto blocks = [&](std::uint32_t first_block, std::uint32_t end_block) {
        Sum sums[kBlock];
        std::uint32_t counts[kBlock];
        for (std::uint32_t b = first_block; b < end_block; ++b) {
            // The last block may be partial: 600 columns make three blocks, the third starting at
            // 512 with 88 columns.
            const std::uint32_t first = b * kBlock;
            const std::uint32_t count = std::min(kBlock, n - first);
            for (std::uint32_t i = 0; i < count; ++i) sums[i] = counts[i] = 0;
            for (std::uint32_t k = 0; k < rows; ++k) {
                const ip::point<float>* row = points + std::size_t(k) * n + first;
                for (std::uint32_t i = 0; i < count; ++i) {
                    std::uint32_t x, y;
                    if (!Inside(row[i], w, h, &x, &y)) continue;
                    sums[i] += table[pixels[std::size_t(y) * stride + x]];
                    ++counts[i];
                }
            }
            for (std::uint32_t i = 0; i < count; ++i)
                out[first + i] = counts[i] ? float(double(sums[i]) / double(counts[i])) : 0.0f;
        }
    };
    // Rounds up without adding to n first, which could wrap near the 32-bit limit.
    const std::uint32_t block_count = n / kBlock + (n % kBlock ? 1 : 0);
    // 4096 columns by 256 rows just reach the threshold; their 16 blocks allow at most 16 bands,
    // as a block is never split.
    const unsigned bands = std::uint64_t(n) * rows >= kThreadedPoints
                               ? unsigned(std::min<std::uint32_t>(processing_detail::ProcessingThreads(), block_count))
                               : 1u;
    if (bands <= 1)
        blocks(0, block_count);
    else
        processing_detail::RunRowBands(block_count, bands, blocks);
}

// Picks the accumulator: 65537 rows of 65535 sum to 4294967295, exactly the largest 32-bit value,
// so one more row needs 64 bits.
template <class Coord>
void SampleWide(const ip::RasterImage<unsigned short>& image, const unsigned short* table,
                const ubrix::array2d<ip::point<float> >& grid, float* out) {
    if (grid.height <= 65537)
        SampleWide<std::uint32_t, Coord>(image, table, grid, out);
    else
        SampleWide<std::uint64_t, Coord>(image, table, grid, out);
}

}  // namespace

// The table is indexed by pixel value without a check, so it must cover each value the image
// holds. A single-row grid skips the summing and copies the mapped pixel.
void SampleProfile(const ip::RasterImage<unsigned short>& image, const ip::Lut<unsigned short, unsigned short>& lut,
                   const ubrix::array2d<ip::point<float> >& grid, ubrix::vector<float>* raw) {
    const std::uint32_t n = grid.width;
    raw->resize(n);
    if (n == 0) return;
    float* out = raw->data();
    const unsigned short* table = lut.table.data();
    const bool exact_in_float = image.width <= (1u << 24) && image.height <= (1u << 24);
    if (grid.height > 1) {
        if (exact_in_float)
            SampleWide<float>(image, table, grid, out);
        else
            SampleWide<double>(image, table, grid, out);
        return;
    }
    const unsigned short* pixels = image.data.data();
    const std::size_t stride = image.width;
    const ip::point<float>* points = grid.data.data();
    const double w = image.width, h = image.height;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t x, y;
        out[i] = Inside(points[i], w, h, &x, &y) ? float(table[pixels[std::size_t(y) * stride + x]]) : 0.0f;
    }
}

void SmoothProfile(const ubrix::vector<float>& raw, std::uint32_t smooth, ubrix::vector<float>* values) {
    const std::uint32_t n = raw.size();
    values->resize(n);
    if (n == 0) return;
    // The window is kept within 1 to n: 0 becomes 1, and 250 on 100 samples becomes 100.
    const std::uint32_t window = smooth == 0 ? 1 : (smooth < n ? smooth : n);
    MovingAverage(raw.data(), n, window, values->data());
}

void SubtractTrend(float* v, std::uint32_t n) {
    if (n <= 2) return;
    // Each end is averaged over a tenth of the samples, but at least two: 50 samples use 5. With
    // three samples the middle one counts in both means.
    std::uint32_t a = n / 10;
    if (a < 2) a = 2;
    double head = 0, tail = 0;
    for (std::uint32_t i = 0; i < a; ++i) {
        head += v[i];
        tail += v[n - a + i];
    }
    head /= a;
    tail /= a;
    const double slope = (tail - head) / n;
    for (std::uint32_t i = 0; i < n; ++i) v[i] = float(v[i] - head - double(i) * slope);
}

void Differentiate(float* v, std::uint32_t n) {
    if (n <= 1) return;
    // Going upwards keeps v[i + 1] unmodified until it is read. The last sample has no successor
    // and repeats its neighbour: 1, 4, 9 becomes 3, 5, 5.
    for (std::uint32_t i = 0; i + 1 < n; ++i) v[i] = v[i + 1] - v[i];
    v[n - 1] = v[n - 2];
}

// Running sum in place, each step using the total just stored: 3, 5, 5 becomes 3, 8, 13.
void Integrate(float* v, std::uint32_t n) {
    for (std::uint32_t i = 1; i < n; ++i) v[i] = v[i - 1] + v[i];
}

// Leaves n / 2 + 1 magnitudes, so 8 samples become 5 and callers must read the size again.
// Dividing by n makes bin 0 the absolute mean of the input.
void SpectrumMagnitude(ubrix::vector<float>* values) {
    const std::uint32_t n = values->size();
    if (n == 0) return;
    // FFTW takes the length as an int, which a larger count would not fit.
    if (n > std::uint32_t(std::numeric_limits<int>::max())) throw std::bad_alloc();
    const std::uint32_t m = n / 2 + 1;
    fft::Buffer<fftwf_complex> spectrum(m);
    // Estimated plans leave the arrays alone while planning.
    fft::Plan plan(fftwf_plan_dft_r2c_1d(int(n), values->data(), spectrum.get(), FFTW_ESTIMATE));
    if (!plan) throw std::bad_alloc();
    fftwf_execute(plan.get());
    ubrix::vector<float> magnitude;
    magnitude.resize(m);
    const float* c = &spectrum.get()[0][0];
    for (std::uint32_t k = 0; k < m; ++k) {
        // Squaring in double avoids overflow for large float components.
        const double re = c[2 * std::size_t(k)], im = c[2 * std::size_t(k) + 1];
        magnitude[k] = float(std::sqrt(re * re + im * im) / n);
    }
    // The caller's vector is replaced only here, so an exception above leaves it at its old
    // length.
    values->swap(magnitude);
}

// A statistic whose helper reports failure becomes 0. The median is tried only after min and max
// succeed, and the deviation needs the mean just found.
ValueStatistics ComputeStatistics(const float* v, std::uint32_t n) {
    ValueStatistics s;
    if (ArrayMinMax(v, n, nullptr, &s.min, nullptr, &s.max)) {
        if (!ArrayMedian(v, n, &s.median)) s.median = 0;
    } else {
        s.min = s.max = s.median = 0;
    }
    if (ArrayMean(v, n, &s.mean)) {
        if (!ArrayStdDev(v, n, s.mean, &s.std)) s.std = 0;
    } else {
        s.mean = s.std = 0;
    }
    return s;
}

// Interpolates linearly: index 2.25 between 10 and 14 gives 11. The index must be at least 0 and
// below n, as v[k] is read unchecked; from n - 1 on there is no right neighbour and the last
// sample is returned.
float ValueAtIndex(const float* v, std::uint32_t n, float index) {
    const float f = std::floor(index);
    const std::uint32_t k = std::uint32_t(f);
    if (k + 1 >= n) return v[k];
    return v[k] + (index - f) * (v[k + 1] - v[k]);
}

}  // namespace profiler
