// Window statistics against plain sorting and two-pass sums on random
// windows, the edge cases of tiny windows and images, the SNR correction table
// and the normalised SNR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/array_stats.h"
#include "measurement/window_statistics.h"

using measurement::ComputeLineSnr;
using measurement::ComputeWindowStatistics;
using measurement::Image16;
using measurement::LineSnr;
using measurement::PixelRect;
using measurement::ValueLut;
using measurement::SnrStdevCorrection;
using measurement::WindowStatistics;

namespace {

// The standard fixes the mt19937 sequence, so a seed gives the same pixels in each run. Values lie
// in 0 to spread - 1; a small spread gives many duplicates.
Image16 RandomImage(std::uint32_t w, std::uint32_t h, unsigned seed, int spread = 65536) {
    Image16 image;
    image.resize(w, h);
    std::mt19937 rng(seed);
    for (auto& v : image.data) v = std::uint16_t(rng() % unsigned(spread));
    return image;
}

// A non-linear LUT that folds values together, so raw and mapped order differ.
ValueLut FoldingLut() {
    ValueLut lut;
    // 7919 and 40000 share no factor, so two inputs fold together exactly when they lie 40000
    // apart (0 and 40000 both give 0), and the order is scrambled: 5 gives 39595 but 6 gives 7514.
    // The largest product, 65535 * 7919, still fits 32 bits.
    for (std::uint32_t v = 0; v < 65536; ++v) lut.table[v] = std::uint16_t((v * 7919u) % 40000u);
    lut.linear = false;
    return lut;
}

// Collects the pixels row by row, through the LUT if one is given. The rectangle is half-open and
// must lie inside the image: nothing here checks it, and negative coordinates would wrap in the
// unsigned casts.
std::vector<double> Values(const Image16& image, const PixelRect& r, const ValueLut* lut) {
    std::vector<double> out;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const std::uint16_t v = image.at(std::uint32_t(x), std::uint32_t(y));
            out.push_back(lut ? lut->table[v] : v);
        }
    return out;
}

// Pixel values are whole numbers, so their sum is exact in a double whatever the order of adding,
// which lets the test compare window means with EXPECT_DOUBLE_EQ. The vector must not be empty.
double SlowMean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / double(v.size());
}

// Sample deviation with divisor n - 1, so a single value has to return 0 early instead of dividing
// by zero.
double SlowStdev(const std::vector<double>& v, double m) {
    if (v.size() < 2) return 0;
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / double(v.size() - 1));
}

// Sorts its own copy. For an even count the result is the upper of the two middle values, index 2
// of four, not their average. The vector must not be empty.
double SlowMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median line mean and deviation by lines taken one at a time.
std::pair<double, double> SlowLines(const Image16& image, const PixelRect& r, const ValueLut* lut, bool rows) {
    std::vector<double> means, stdevs;
    const int lines = rows ? r.y1 - r.y0 : r.x1 - r.x0;
    for (int k = 0; k < lines; ++k) {
        // A strip one pixel thick, so that each line goes through the same slow sums as a whole
        // window.
        const PixelRect line = rows ? PixelRect{r.x0, r.y0 + k, r.x1, r.y0 + k + 1}
                                    : PixelRect{r.x0 + k, r.y0, r.x0 + k + 1, r.y1};
        const std::vector<double> v = Values(image, line, lut);
        const double m = SlowMean(v);
        means.push_back(m);
        stdevs.push_back(SlowStdev(v, m));
    }
    // The medians are taken separately, so the mean and the deviation may come from different
    // lines.
    return {SlowMedian(means), SlowMedian(stdevs)};
}

}  // namespace

TEST(WindowStatistics, AgreesWithSortingAndTwoPassSums) {
    const ValueLut folding = FoldingLut();
    const Image16 image = RandomImage(61, 47, 7);
    // The whole image, a single row, a single column, the bottom right pixel alone and a 20 x 40
    // block.
    const PixelRect rects[] = {{0, 0, 61, 47}, {3, 5, 40, 6}, {10, 2, 11, 30}, {60, 46, 61, 47}, {5, 5, 25, 45}};
    for (const ValueLut* lut : {static_cast<const ValueLut*>(nullptr), &folding}) {
        for (const PixelRect& r : rects) {
            SCOPED_TRACE(testing::Message() << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1 << " lut " << !!lut);
            const std::vector<double> v = Values(image, r, lut);
            const double mean = SlowMean(v), stdev = SlowStdev(v, mean);
            double m = -1, s = -1;
            std::uint16_t med = 0;
            ASSERT_TRUE(measurement::MeanInRect(image, r, lut, &m));
            // StdevInRect takes the mean as an input, so MeanInRect has to run first.
            ASSERT_TRUE(measurement::StdevInRect(image, r, lut, m, &s));
            ASSERT_TRUE(measurement::MedianInRect(image, r, lut, &med));
            EXPECT_DOUBLE_EQ(m, mean);
            // The added 1 keeps the tolerance above zero when the deviation is 0.
            EXPECT_NEAR(s, stdev, 1e-9 * (1 + stdev));
            EXPECT_EQ(med, SlowMedian(v));

            WindowStatistics w;
            ASSERT_TRUE(ComputeWindowStatistics(image, r, lut, 0.1f, &w));
            EXPECT_EQ(w.samples, v.size());
            EXPECT_EQ(w.min, *std::min_element(v.begin(), v.end()));
            EXPECT_EQ(w.max, *std::max_element(v.begin(), v.end()));
            EXPECT_EQ(w.median, med);
            EXPECT_DOUBLE_EQ(w.mean, mean);
            EXPECT_NEAR(w.stdev, stdev, 1e-9 * (1 + stdev));

            const auto rows = SlowLines(image, r, lut, true);
            const LineSnr snr = ComputeLineSnr(image, r, lut, true, 0.1f);
            EXPECT_FLOAT_EQ(snr.median_line_mean, float(rows.first));
            EXPECT_FLOAT_EQ(snr.median_line_stdev, float(rows.second));
            EXPECT_FLOAT_EQ(w.snr.median_line_mean, snr.median_line_mean);
            EXPECT_FLOAT_EQ(w.snr.normalised_snr, snr.normalised_snr);
            // Windows one pixel wide have a row deviation of 0 and no ratio to compare. Skipping
            // them also keeps the correction factor for one sample, which is 0, out of the divisor
            // below.
            if (rows.second > 0) {
                EXPECT_NEAR(snr.unnormalised_snr, rows.first / rows.second, 1e-4 * snr.unnormalised_snr);
                // The row deviation is scaled by SRb / 0.0886, with SRb 0.1 here, and then
                // corrected for the number of pixels in a row, not the number of rows.
                const double sn = rows.second * 0.1 / 0.0886;
                const double expected = rows.first / (SnrStdevCorrection(r.x1 - r.x0) * sn);
                EXPECT_NEAR(snr.normalised_snr, expected, 1e-4 * expected);
            }

            const auto columns = SlowLines(image, r, lut, false);
            const LineSnr csnr = ComputeLineSnr(image, r, lut, false, 0);
            EXPECT_FLOAT_EQ(csnr.median_line_mean, float(columns.first));
            EXPECT_FLOAT_EQ(csnr.median_line_stdev, float(columns.second));
            EXPECT_EQ(csnr.normalised_snr, -1.0f);  // no SRb
        }
    }
}

TEST(WindowStatistics, RectanglesOutsideTheImageFail) {
    const Image16 image = RandomImage(20, 10, 3);
    const Image16 empty;
    // In turn: left of the image, above it, one column too wide, one row too tall, without width,
    // and reversed in x.
    const PixelRect bad[] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {0, 0, 21, 5}, {0, 0, 5, 11}, {4, 0, 4, 5}, {5, 5, 4, 6}};
    for (const PixelRect& r : bad) {
        // The outputs start at 42 so that a call which writes to them and then returns false is
        // noticed.
        double m = 42;
        std::uint16_t med = 42;
        WindowStatistics w;
        w.samples = 42;
        EXPECT_FALSE(measurement::MeanInRect(image, r, nullptr, &m));
        EXPECT_FALSE(measurement::StdevInRect(image, r, nullptr, 1, &m));
        EXPECT_FALSE(measurement::MedianInRect(image, r, nullptr, &med));
        EXPECT_FALSE(ComputeWindowStatistics(image, r, nullptr, 0, &w));
        EXPECT_EQ(m, 42);
        EXPECT_EQ(med, 42);
        EXPECT_EQ(w.samples, 42u);
    }
    double m;
    EXPECT_FALSE(measurement::MeanInRect(empty, {0, 0, 1, 1}, nullptr, &m));
    // ComputeLineSnr returns no status, so -1 in its fields reports that no line could be used.
    const LineSnr none = ComputeLineSnr(empty, {0, 0, 1, 1}, nullptr, true, 1);
    EXPECT_EQ(none.median_line_mean, -1.0f);
    EXPECT_EQ(none.unnormalised_snr, -1.0f);
}

TEST(WindowStatistics, TinyWindowsAndEvenCounts) {
    Image16 image;
    image.resize(4, 2);
    const std::uint16_t pixels[] = {5, 1, 9, 3, 7, 7, 2, 8};
    std::copy(std::begin(pixels), std::end(pixels), image.data.begin());

    WindowStatistics one;
    ASSERT_TRUE(ComputeWindowStatistics(image, {2, 0, 3, 1}, nullptr, 0.1f, &one));
    EXPECT_EQ(one.samples, 1u);
    EXPECT_EQ(one.median, 9);
    EXPECT_EQ(one.stdev, 0);
    EXPECT_EQ(one.snr.median_line_stdev, 0.0f);
    EXPECT_EQ(one.snr.unnormalised_snr, -1.0f);  // shown as NaN
    EXPECT_EQ(one.snr.normalised_snr, -1.0f);

    // Four samples 5 1 9 3: the upper middle value, 5.
    std::uint16_t med;
    ASSERT_TRUE(measurement::MedianInRect(image, {0, 0, 4, 1}, nullptr, &med));
    EXPECT_EQ(med, 5);

    // One row: line mean and deviation are the window's own.
    WindowStatistics row;
    // The row is 7 7 2 8: mean 6, squares 1 + 1 + 16 + 4 = 22, deviation sqrt(22 / 3), about 2.71.
    ASSERT_TRUE(ComputeWindowStatistics(image, {0, 1, 4, 2}, nullptr, 0, &row));
    EXPECT_FLOAT_EQ(row.snr.median_line_mean, float(row.mean));
    EXPECT_FLOAT_EQ(row.snr.median_line_stdev, float(row.stdev));
}

TEST(WindowStatistics, LinesOutsideTheImageAreLeftOut) {
    // The pixel readout's 20 x 55 window near the top edge: only the rows inside count.
    const Image16 image = RandomImage(50, 40, 11, 100);
    // Rows -20 to -1 are skipped and 35 of the 55 remain, whereas ComputeWindowStatistics rejects
    // a rectangle that starts above the image.
    const PixelRect r{10, -20, 30, 35};
    const LineSnr snr = ComputeLineSnr(image, r, nullptr, true, 0);
    const auto inside = SlowLines(image, {10, 0, 30, 35}, nullptr, true);
    EXPECT_FLOAT_EQ(snr.median_line_mean, float(inside.first));
    EXPECT_FLOAT_EQ(snr.median_line_stdev, float(inside.second));
    // Columns reaching outside vertically all fail.
    EXPECT_EQ(ComputeLineSnr(image, r, nullptr, false, 0).median_line_mean, -1.0f);
}

TEST(SnrStdevCorrection, TableSamples) {
    // Below 2 samples the factor is 0 and from 210 on it is exactly 1. In between it is not
    // monotonic: above 1 at 10 samples, below 1 again at 209.
    const struct {
        std::int64_t n;
        float factor;
    } cases[] = {{-5, 0},          {0, 0},          {1, 0},         {2, 0.774148f}, {10, 1.038628f},
                 {20, 1.017900f}, {21, 1.016986f}, {100, 1.003380f}, {209, 0.998003f}, {210, 1}, {5000, 1}};
    for (const auto& c : cases) EXPECT_NEAR(SnrStdevCorrection(c.n), c.factor, 2e-6) << c.n;
    EXPECT_EQ(SnrStdevCorrection(210), 1.0f);
}

TEST(WindowStatistics, NormalisedSnrOfTheWorkedExample) {
    // Rows of 20 samples with mean 1000 and deviation exactly 10 (deviations
    // +-10 seven times, +-15, +-5 and two 0: squares sum to 1900 = 19 * 100).
    const std::uint16_t line[20] = {1010, 990, 1010, 990, 1010, 990, 1010, 990, 1010, 990,
                                    1010, 990, 1010, 990, 1015, 985, 1005, 995, 1000, 1000};
    Image16 image;
    image.resize(20, 3);
    // Identical rows make both medians equal to one row's own mean and deviation.
    for (std::uint32_t y = 0; y < 3; ++y) std::copy(line, line + 20, image.row(y));
    const LineSnr snr = ComputeLineSnr(image, {0, 0, 20, 3}, nullptr, true, 0.1f);
    EXPECT_FLOAT_EQ(snr.median_line_mean, 1000.0f);
    EXPECT_FLOAT_EQ(snr.median_line_stdev, 10.0f);
    EXPECT_FLOAT_EQ(snr.unnormalised_snr, 100.0f);
    // 10 * 0.1 / 0.0886 = 11.287, times the factor 1.0179 for 20 samples is 11.489, and 1000 /
    // 11.489 = 87.04.
    EXPECT_NEAR(snr.normalised_snr, 87.04, 0.005);
    EXPECT_EQ(ComputeLineSnr(image, {0, 0, 20, 3}, nullptr, true, 0).normalised_snr, -1.0f);
}
