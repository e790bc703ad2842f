// The recomputation steps on small arrays: sampling through the LUT across
// the image border, smoothing, detrend, derivative and running sum, the
// spectrum, the statistics and the value between two samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/array_stats.h"
#include "viewer/profiler/profiler_pipeline.h"

namespace {

using namespace profiler;

std::vector<float> Values(const ubrix::vector<float>& v) { return std::vector<float>(v.data(), v.data() + v.size()); }
ubrix::vector<float> Make(std::vector<float> v) {
    ubrix::vector<float> out;
    out.assign(v.data(), std::uint32_t(v.size()));
    return out;
}

struct SamplingFixture {
    SamplingFixture() {
        image.resize(10, 10);
        for (std::uint32_t i = 0; i < 100; ++i) image.data[i] = std::uint16_t(i);  // (x, y) holds 10 y + x
        // A LUT that doubles, so sampling is seen to go through it.
        for (std::uint32_t v = 0; v < lut.table.size(); ++v) lut.table[v] = std::uint16_t(std::min(2 * v, 65535u));
        lut.linear = false;
    }
    ip::RasterImage<unsigned short> image;
    ip::Lut<unsigned short, unsigned short> lut;
};

TEST(ProfilerPipeline, WidthOneReadsTheTruncatedPointThroughTheLut) {
    SamplingFixture f;
    ubrix::array2d<ip::point<float> > grid;
    grid.resize(3, 1);
    grid.data[0] = {2.9f, 3.2f};  // pixel (2, 3)
    grid.data[1] = {9.99f, 0.0f};
    grid.data[2] = {-0.5f, 4.0f};  // outside: 0, never a read before the row
    ubrix::vector<float> raw;
    SampleProfile(f.image, f.lut, grid, &raw);
    EXPECT_EQ(Values(raw), (std::vector<float>{64, 18, 0}));
}

TEST(ProfilerPipeline, WideColumnsAverageTheirInsidePointsAndAnOutsideColumnIsZero) {
    SamplingFixture f;
    // Two samples of width 3 along the top edge: column 0 has rows -1, 0, 1
    // (two inside), column 1 lies wholly outside to the right.
    ubrix::array2d<ip::point<float> > grid;
    grid.resize(2, 3);
    const ip::point<float> pts[6] = {{4, -1}, {12, -1}, {4, 0}, {12, 0}, {4, 1}, {12, 1}};
    for (int i = 0; i < 6; ++i) grid.data[std::size_t(i)] = pts[i];
    ubrix::vector<float> raw;
    SampleProfile(f.image, f.lut, grid, &raw);
    EXPECT_EQ(Values(raw), (std::vector<float>{(8 + 28) / 2.0f, 0}));
    // NaN and huge coordinates are outside as well.
    grid.data[0] = {NAN, 0};
    grid.data[1] = {1e30f, 1e30f};
    SampleProfile(f.image, f.lut, grid, &raw);
    EXPECT_EQ(Values(raw), (std::vector<float>{(28 + 8) / 2.0f, 0}));
}

TEST(ProfilerPipeline, SmoothingWindowIsCutToTheSampleCount) {
    std::vector<float> v(50);
    for (int i = 0; i < 50; ++i) v[std::size_t(i)] = float(i * i % 17);
    const ubrix::vector<float> raw = Make(v);
    ubrix::vector<float> smoothed, expected;
    SmoothProfile(raw, 999, &smoothed);
    expected.resize(50);
    MovingAverage(raw.data(), 50, 50, expected.data());
    EXPECT_EQ(Values(smoothed), Values(expected));
    SmoothProfile(raw, 1, &smoothed);
    EXPECT_EQ(Values(smoothed), v);
    SmoothProfile(raw, 0, &smoothed);
    EXPECT_EQ(Values(smoothed), v);
}

TEST(ProfilerPipeline, DetrendUsesTheOuterTenthButAtLeastTwoValues) {
    // Ten values on a line: the means of the first two and last two are 0.5
    // and 8.5, so the slope is 0.8 per sample and i becomes 0.2 i - 0.5.
    std::vector<float> v(10);
    for (int i = 0; i < 10; ++i) v[std::size_t(i)] = float(i);
    SubtractTrend(v.data(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(v[std::size_t(i)], 0.2 * i - 0.5, 1e-5) << i;
    // Thirty values: the first and last three.
    std::vector<float> w(30, 0);
    w[0] = w[1] = w[2] = 3;
    SubtractTrend(w.data(), 30);
    EXPECT_FLOAT_EQ(w[0], 0);
    EXPECT_FLOAT_EQ(w[3], -3 + 3 * 0.1f);
    std::vector<float> two{5, 9};
    SubtractTrend(two.data(), 2);
    EXPECT_EQ(two, (std::vector<float>{5, 9}));
}

TEST(ProfilerPipeline, DerivativeRepeatsItsLastDifferenceAndIntegrationSumsIt) {
    std::vector<float> v{1, 4, 9, 16};
    Differentiate(v.data(), 4);
    EXPECT_EQ(v, (std::vector<float>{3, 5, 7, 7}));
    Integrate(v.data(), 4);
    EXPECT_EQ(v, (std::vector<float>{3, 8, 15, 22}));
    std::vector<float> one{5};
    Differentiate(one.data(), 1);
    Integrate(one.data(), 1);
    EXPECT_EQ(one, std::vector<float>{5});
}

TEST(ProfilerPipeline, SpectrumHasHalfPlusOneNormalisedMagnitudes) {
    ubrix::vector<float> c = Make(std::vector<float>(8, 7.0f));
    SpectrumMagnitude(&c);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_FLOAT_EQ(c[0], 7);
    for (int k = 1; k < 5; ++k) EXPECT_NEAR(c[std::size_t(k)], 0, 1e-6) << k;

    std::vector<float> wave(9);
    for (int i = 0; i < 9; ++i) wave[std::size_t(i)] = float(std::cos(2 * M_PI * 2 * i / 9));
    ubrix::vector<float> w = Make(wave);
    SpectrumMagnitude(&w);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_NEAR(w[2], 0.5, 1e-5);
    EXPECT_NEAR(w[1], 0, 1e-5);

    ubrix::vector<float> single = Make({3});
    SpectrumMagnitude(&single);
    EXPECT_EQ(Values(single), std::vector<float>{3});
    ubrix::vector<float> none;
    SpectrumMagnitude(&none);
    EXPECT_EQ(none.size(), 0u);
}

TEST(ProfilerPipeline, StatisticsAndValuesBetweenSamples) {
    const std::vector<float> v{4, 1, 3, 2};
    const ValueStatistics s = ComputeStatistics(v.data(), 4);
    EXPECT_EQ(s.min, 1);
    EXPECT_EQ(s.max, 4);
    EXPECT_EQ(s.median, 3);  // the element of rank n / 2
    EXPECT_FLOAT_EQ(s.mean, 2.5f);
    EXPECT_FLOAT_EQ(s.std, std::sqrt(5.0f / 3.0f));
    const ValueStatistics e = ComputeStatistics(nullptr, 0);
    EXPECT_EQ(e.min + e.max + e.median + e.mean + e.std, 0);

    EXPECT_FLOAT_EQ(ValueAtIndex(v.data(), 4, 1), 1);
    EXPECT_FLOAT_EQ(ValueAtIndex(v.data(), 4, 1.25f), 1.5f);
    EXPECT_FLOAT_EQ(ValueAtIndex(v.data(), 4, 3), 2);
}

}  // namespace

namespace {

// The mean of each column's inside points, one point at a time.
std::vector<float> NaiveColumnMeans(const ip::RasterImage<unsigned short>& image,
                                    const ip::Lut<unsigned short, unsigned short>& lut,
                                    const ubrix::array2d<ip::point<float> >& grid) {
    std::vector<float> out(grid.width);
    for (std::uint32_t i = 0; i < grid.width; ++i) {
        double sum = 0;
        int count = 0;
        for (std::uint32_t k = 0; k < grid.height; ++k) {
            const ip::point<float> p = grid.data[std::size_t(k) * grid.width + i];
            if (p.x >= 0 && p.y >= 0 && int(p.x) < int(image.width) && int(p.y) < int(image.height)) {
                sum += lut.table[image.data[std::size_t(int(p.y)) * image.width + std::size_t(int(p.x))]];
                ++count;
            }
        }
        out[i] = count ? float(sum / count) : 0.0f;
    }
    return out;
}

TEST(ProfilerPipeline, WideSamplingMatchesTheColumnMeansOnRandomGrids) {
    std::srand(7);
    ip::RasterImage<unsigned short> image;
    image.resize(61, 37);
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = std::uint16_t(std::rand() & 0xFFFF);
    ip::Lut<unsigned short, unsigned short> lut;
    for (std::uint32_t v = 0; v < lut.table.size(); ++v) lut.table[v] = std::uint16_t(65535 - v);
    // Widths across the column blocks, points partly outside the image; the
    // last grid is large enough to be split over threads.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 2}, {255, 3}, {256, 9}, {257, 2}, {700, 3},
                                                             {4100, 300}};
    for (auto [n, rows] : sizes) {
        {
            SCOPED_TRACE(testing::Message() << n << " x " << rows);
            ubrix::array2d<ip::point<float> > grid;
            grid.resize(n, rows);
            for (auto& p : grid)
                p = ip::point<float>(float(std::rand() % 800) / 10.0f - 8, float(std::rand() % 500) / 10.0f - 6);
            ubrix::vector<float> raw;
            SampleProfile(image, lut, grid, &raw);
            EXPECT_EQ(Values(raw), NaiveColumnMeans(image, lut, grid));
        }
    }
}

}  // namespace
