/*
 * Checks the Fourier filters, the convolution, the planning and the adaptive helpers behind them
 * against slow references and pinned numbers. Weight gives the factor for one frequency, and
 * NaiveFilter applies it inside a direct transform, so the fast float result can be compared
 * before any rounding. The other filter tests go on to the 16-bit image: conversion, refusals,
 * progress reports, interruption and thread counts. Two settings are shared by the whole process,
 * the wisdom file name and the number of processing threads, so a test that changes one has to set
 * it back. Cases that may hang or that need limits of their own run in child processes.
 */
#include "processing/fft_filter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/rounding.h"
#include "platform/file_size_signal.h"
#include "processing/fft_adaptive.h"
#include "processing/fftw_support.h"
#include "processing/mirrored_reference.h"
#include "processing/moving_average_doubles.h"
#include "processing/progress_recorder.h"
#include "processing/row_parallel.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace {

// No test reads or writes the user's wisdom file.
const bool kNoWisdomFile = (fft::SetWisdomFile(""), true);

using Image = ip::RasterImage<unsigned short>;

Image Flat(std::uint32_t w, std::uint32_t h, int v) { return reference::Make(w, h, [v](int, int) { return v; }); }

// The seed fixes the picture, so a test can build the same input twice, as the report test does
// with seed 4. The values start at 1000 and average near 16000, which gives the filters a large
// constant part to keep or remove.
Image Random(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    reference::Lcg rnd(seed);
    return reference::Make(w, h, [&](int, int) { return 1000 + int(rnd(30000)); });
}

// Halves go up: 2.5 gives 3 and 2.4 gives 2. The cut-offs in Weight depend on this, since a
// different rounding moves the edge of a filter by a whole column.
int RoundUp(double v) { return int(std::floor(v + 0.5)); }

// The weights as written, in double precision, for frequency (x, fy) of a
// W x H half spectrum; dims 1 uses x only.
double Weight(int dims, int type, double size, int W, int H, int x, int fy) {
    // A real row of W values has W / 2 + 1 distinct frequencies: 5 for W = 8, 34 for W = 67. The
    // last index, nx - 1, is the highest frequency and serves as the unit for types 2 and 3.
    const int nx = W / 2 + 1, ny = H / 2 + 1;
    if (dims == 1) {
        // The cut-off column. For W = 8 and size 2.5 it is 5 / 2.5 = 2, so columns 0 and 1 lie
        // inside and the rest get the constant weight. A larger size means a lower cut-off.
        const int c = RoundUp(nx / size);
        switch (type) {
            // Falls from 1 at column 0 to 0 at column c. With c = 2, column 1 gets (1 - 0.25)^2 =
            // 0.5625.
            case 0: return x < c ? std::pow(1 - std::pow(double(x) / c, 2), 2) : 0;
            // The same curve measured back from the cut-off: 0 at column 0, so the constant part
            // vanishes, and 1 from column c onwards.
            case 1: return x < c ? std::pow(1 - std::pow(double(c - x) / c, 2), 2) : 1;
            case 2: return double(x) / (nx - 1);
            default: {
                const double t = double(x) / (nx - 1);
                // A quarter circle over t: 0 at t = 0, about 0.866 at t = 0.5 and 1 at t = 1. It
                // lifts the low frequencies more than the ramp of type 2 but still removes the
                // constant part.
                return std::sqrt((2 - t) * t);
            }
        }
    }
    if (type <= 1) {
        // The cut-off is an ellipse with half axes a along y and b along x, since the two sides of
        // the image have different numbers of frequencies. For 8 x 6 and size 1, a = 4, b = 5 and
        // k = 1 - 16 / 25 = 0.36. For images taller than wide k is negative, and the radius
        // formula below still holds.
        const double a = ny / size, b = nx / size, k = 1 - a * a / (b * b);
        const int cy = RoundUp(a), cx = RoundUp(b);
        // Outside the rounded box around the ellipse the weight is constant. Inside it fy is at
        // most a - 0.5, so column 0 always lies within the ellipse and only later columns can
        // leave it.
        if (fy >= cy || x >= cx) return type == 0 ? 0 : 1;
        // Walking along the row: the first column past the ellipse ends it.
        for (int u = 0; u <= x; ++u) {
            double rho, t;
            // Column 0 is worked out apart because at the origin r is 0 and the general formula
            // would divide 0 by 0. Along this column the radius of the ellipse is simply a.
            if (u == 0) {
                rho = fy / a;
                t = (a - fy) / a;
            } else {
                // R is the distance from the origin to the ellipse in the direction of (u, fy): b
                // when fy is 0, a when u is 0. The quotient rho equals sqrt(u^2 / b^2 + fy^2 /
                // a^2). With a = 4 and b = 5 the point (3, 2) gives sqrt(0.36 + 0.25) = 0.781, and
                // the low pass weight is (1 - 0.61)^2 = 0.152.
                const double r = std::hypot(u, fy), R = b * std::sqrt((1 - k) / (1 - k * u * u / (r * r)));
                rho = r / R;
                t = (R - r) / R;
            }
            // The box has corners outside the ellipse, so leaving the ellipse must be tested
            // before the column itself is weighted. Without this the low pass curve would rise
            // again beyond rho = 1.
            if (type == 0 && rho > 1) return 0;
            if (type == 1 && t <= 0) return 1;
            if (u == x) return type == 0 ? std::pow(1 - rho * rho, 2) : std::pow(1 - t * t, 2);
        }
    }
    // Types 2 and 3 use an ellipse that spans the whole half spectrum. Its shape comes from nx and
    // ny but its half axis along x is nx - 1, so for 8 x 6 the axes are 4 along x and 4 * 4 / 5 =
    // 3.2 along y.
    const double k2 = 1 - double(ny * ny) / double(nx * nx);
    double rho;
    // Row 0 needs no ellipse and contains the origin, where r * r would be a zero divisor. Since x
    // is at most nx - 1, rho stays within 0 to 1 here.
    if (fy == 0) {
        rho = double(x) / (nx - 1);
    } else {
        const double r = std::hypot(x, fy), R2 = (nx - 1) * std::sqrt((1 - k2) / (1 - k2 * x * x / (r * r)));
        rho = r / R2;
        // Frequencies in the corner beyond the ellipse pass unchanged. Both curves reach 1 at rho
        // = 1, so there is no jump at the edge.
        if (rho >= 1) return 1;
    }
    return type == 2 ? rho : std::sqrt((2 - rho) * rho);
}

// The unnormalised result by a direct DFT over the full spectrum, each
// frequency weighted as its half-spectrum partner.
std::vector<double> NaiveFilter(const Image& img, int dims, int type, double size) {
    const int W = int(img.width), H = int(img.height);
    const int rows = dims == 1 ? 1 : H;  // transform length along y
    std::vector<double> out(std::size_t(W) * H, 0.0);
    const double pi = std::acos(-1.0);
    // In one dimension each image row is a block of its own with a transform length of 1 along y;
    // in two dimensions the single block is the whole image. The same loops then serve both.
    for (int block = 0; block < (dims == 1 ? H : 1); ++block) {
        std::vector<std::complex<double>> F(std::size_t(W) * rows);
        for (int v = 0; v < rows; ++v)
            for (int u = 0; u < W; ++u) {
                // The cost grows with the square of the block: about 1.6 million terms each way
                // for 67 x 19, but some 303 million for a two-dimensional 67 x 260. Tall cases
                // added to the table should therefore stay one-dimensional.
                std::complex<double> s = 0;
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < W; ++x)
                        s += double(img.at(x, block + y)) *
                             std::polar(1.0, -2 * pi * (double(u) * x / W + double(v) * y / rows));
                // Folds a frequency of the upper half onto its partner: for W = 8, column 7 uses
                // the weight of column 1 and column 5 that of column 3. Partners must get equal
                // weights, otherwise the result of a real image would not be real.
                const int hx = u < W / 2 + 1 ? u : W - u;
                const int fy = v < rows / 2 + 1 ? v : rows - v;
                F[std::size_t(v) * W + u] = s * Weight(dims, type, size, W, rows, hx, fy);
            }
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < W; ++x) {
                std::complex<double> s = 0;
                for (int v = 0; v < rows; ++v)
                    for (int u = 0; u < W; ++u)
                        s += F[std::size_t(v) * W + u] *
                             std::polar(1.0, 2 * pi * (double(u) * x / W + double(v) * y / rows));
                // No division by the number of pixels in the block, matching the raw output of the
                // filter, so values here are that many times a grey level. The imaginary part is
                // rounding noise because the weighted spectrum keeps its symmetry.
                out[std::size_t(block + y) * W + x] = s.real();
            }
    }
    return out;
}

// Passes only if f throws something derived from std::exception whose text matches to the letter.
// Rewording a message in the filters therefore fails the tests that call this.
void ExpectMessage(const std::function<void()>& f, const char* text) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

}  // namespace

TEST(FftFilter, MatchesADirectTransformBeforeRounding) {
    struct Case {
        int dims, type;
        float size;
        std::uint32_t w, h;
    };
    // 67 columns (a prime above 64) take the paired row transforms, 19 rows
    // one full batch of pairs, a partial one and a row without a partner;
    // 67 x 260 spreads over threads.
    const Case cases[] = {{1, 0, 1, 8, 6},     {1, 0, 2.5f, 8, 6}, {1, 1, 1, 8, 6},    {1, 1, 2.5f, 8, 6},
                          {1, 2, 0, 8, 6},     {1, 3, 1, 8, 6},    {2, 0, 1, 8, 6},    {2, 0, 2.5f, 8, 6},
                          {2, 1, 1, 8, 6},     {2, 1, 2.5f, 8, 6}, {2, 2, 0, 8, 6},    {2, 3, 0, 8, 6},
                          {2, 0, 3.3f, 67, 19}, {2, 1, 1.7f, 67, 19}, {2, 2, 0, 67, 19}, {2, 3, 0, 67, 19},
                          {1, 0, 3.3f, 67, 19}, {1, 1, 1.7f, 67, 19}, {1, 2, 0, 67, 19}, {1, 3, 1, 67, 19},
                          {1, 0, 2.5f, 67, 260}, {1, 3, 1, 64, 260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dims " << c.dims << " type " << c.type << " size " << c.size << " "
                                        << c.w << " x " << c.h);
        const Image img = Random(c.w, c.h, 17);
        ip::RasterImage<float> result;
        // The one-dimensional filter returns the number of rows it finished, so an uninterrupted
        // run must return the full height. The two-dimensional one has no partial result and
        // answers with true or false.
        if (c.dims == 1)
            ASSERT_EQ(FftFilterRows(img, FftFilterType(c.type), c.size, &result, nullptr), c.h);
        else
            ASSERT_TRUE(FftFilter2D(img, FftFilterType(c.type), c.size, &result, nullptr));
        const std::vector<double> expected = NaiveFilter(img, c.dims, c.type, c.size);
        // The tolerance is taken from the largest value since the results carry the factor of the
        // pixel count. For 67 x 19 and a grey level of 16000 a value is about 2e7, the tolerance
        // then 400, which is a third of a grey level after division by 1273.
        double largest = 0;
        for (double v : expected) largest = std::max(largest, std::fabs(v));
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(result.data[i], expected[i], 2e-5 * largest) << i;
    }
}

TEST(FftFilter, FlatImagesGiveExactResults) {
    struct Case {
        const char* what;
        int dims, type;
        float size, scale, offset;
        int expected;  // -1: the flat value itself
    };
    // A flat image has nothing but its constant part, so each result follows from the weight at
    // frequency zero. Weight 1 returns 1234 and the offset stays unused; weight 0 leaves just the
    // offset. A negative scale adds the filtered part to the original pixel, so with nothing left
    // after the high pass, 1234 remains.
    const Case cases[] = {
        {"1D low pass keeps", 1, 0, 3, 1, 32767, -1},
        {"2D low pass keeps", 2, 0, 4, 1, 32767, -1},
        {"1D high pass gives the offset", 1, 1, 10, 1, 32767, 32767},
        {"2D high pass gives the offset", 2, 1, 10, 1, 32767, 32767},
        {"2D high boost keeps", 2, 1, 10, -3, 0, -1},
        {"1D high boost keeps", 1, 1, 10, -3, 0, -1},
        {"2D detail extraction", 2, 2, 0, 1, 32767, 32767},
        {"2D detail enhancement", 2, 3, 0, 1, 32767, 32767},
        {"1D ramp", 1, 2, 0, 1, 32767, 32767},
        {"2D isotropic adaptive", 2, 4, 0, 1, 32767, 32767},
        {"2D anisotropic adaptive", 2, 5, 0, 1, 32767, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 65 rows: the row plans are measured, not estimated.
        Image img = Flat(36, 65, 1234);
        FftFilterImage(img, std::uint16_t(c.dims), FftFilterType(c.type), c.size, c.scale, c.offset, nullptr);
        // Compared without tolerance: the rounding noise of the transforms must stay below half a
        // grey level, so that the conversion lands on the exact value.
        for (unsigned short v : img) ASSERT_EQ(v, c.expected < 0 ? 1234 : c.expected);
    }
}

// Scale 0 switches the filter off for the high pass: the pixels stay and the offset of 32767 is
// not applied either. The conversion table pins the same rule for a single pixel.
TEST(FftFilter, ScaleZeroKeepsTheImage) {
    for (int dims : {1, 2}) {
        Image img = Random(20, 12, 4);
        const Image before = img;
        FftFilterImage(img, std::uint16_t(dims), 1, 10, 0, 32767, nullptr);
        EXPECT_TRUE(reference::SamePixels(img, before)) << dims;
    }
}

TEST(FftFilter, ImageFilterConvertsAsTheFloatResultIsConverted) {
    struct Case {
        int type;
        float size, scale, offset;
    };
    const Case cases[] = {{0, 3, 1, 0}, {1, 2, 2, 100}, {1, 2, -3, 0}, {2, 0, 4, 32767}, {3, 0, -1, 0},
                          {4, 0, 1, 32767}, {5, 0, 2, 20000}, {6, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " scale " << c.scale);
        const Image original = Random(40, 33, 9);
        ip::RasterImage<float> result;
        ASSERT_TRUE(FftFilter2D(original, FftFilterType(c.type), c.size, &result, nullptr));
        // The expected image starts as the original, not empty, because the conversion reads the
        // old pixel when the scale is negative and leaves it in place for type 6.
        Image expected = original;
        ConvertFftResult(result, 2, FftFilterType(c.type), c.scale, c.offset, original.height, &expected);
        Image img = original;
        FftFilterImage(img, 2, FftFilterType(c.type), c.size, c.scale, c.offset, nullptr);
        EXPECT_TRUE(reference::SamePixels(img, expected));
    }
}

TEST(FftFilter, ConversionRoundsHalfUpAndClamps) {
    // One row of W = 4 in one dimension, so f / n = f / 4.
    struct Case {
        float f;
        int type;
        float scale, offset;
        unsigned short pixel, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The quotient is f / 4. So 10 gives 2.5 and rounds to 3, while 9.96 gives 2.49 and rounds to
    // 2. With scale 2 and offset 100, f = 4 gives 1 * 2 + 100 = 102. With scale -3 the pixel 500
    // becomes 500 + 3 * 1 = 503, and for f = -4000 it would be -2500, which is clamped to 0. Not a
    // number becomes 0.
    const Case cases[] = {
        {10.0f, 0, 1, 0, 0, 3},          {9.96f, 0, 1, 0, 0, 2},        {-8.0f, 0, 1, 0, 0, 0},
        {4e6f, 0, 1, 0, 0, 65535},       {nan, 0, 1, 0, 7, 0},          {4.0f, 1, 2, 100, 0, 102},
        {4.0f, 1, -3, 0, 500, 503},      {-4000.0f, 1, -3, 0, 500, 0},  {4.0f, 1, 0, 9, 500, 500},
        {4.0f, 6, 1, 0, 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " type " << c.type << " scale " << c.scale);
        ip::RasterImage<float> result;
        result.resize(4, 1);
        result.data.fill(c.f);
        Image img = Flat(4, 1, c.pixel);
        ConvertFftResult(result, 1, FftFilterType(c.type), c.scale, c.offset, 1, &img);
        EXPECT_EQ(img.at(0, 0), c.expected);
    }
}

TEST(FftFilter, ConversionRoundsAsRoundHalfUpEverywhere) {
    // One column, one dimension: f / n is f itself. Values around every
    // half, both ends of the range, far outside it and not numbers.
    std::vector<float> values = {-1e30f, -65536.0f, -1.0f, -0.75f, -0.5f, -0.49f, 0.0f, 65534.5f, 65535.0f,
                                 65535.49f, 65535.5f, 65536.0f, 1e30f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    // Quarters are exact in single precision over this range, so the running sum does not drift
    // and each half is met exactly, beyond both ends of the pixel range.
    for (float v = -3.0f; v < 70000.0f; v += 0.25f) values.push_back(v);
    for (float v = 0.5f; v < 66000.0f; v = std::nextafter(v * 1.37f, 1e9f)) {
        // The float just below a step is where adding 0.5 goes wrong: for the neighbour below 0.5
        // the single-precision sum rounds to 1, and a plain floor would give 1 instead of 0.
        values.push_back(std::nextafter(v, 0.0f));
        values.push_back(v);
    }
    ip::RasterImage<float> result;
    result.resize(1, std::uint32_t(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) result.data[i] = values[i];
    Image img = Flat(1, std::uint32_t(values.size()), 0);
    ConvertFftResult(result, 1, 0, 1, 0, img.height, &img);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int r = RoundHalfUp(values[i]);
        // RoundHalfUp is the reference and the clamp is applied to its integer, so the conversion
        // must agree with the shared rounding for huge and infinite values as well.
        ASSERT_EQ(img.data[i], r < 0 ? 0 : std::min(r, 65535)) << values[i];
    }
}

TEST(FftFilter, RefusalsChangeNothing) {
    struct Case {
        const char* text;
        int dims, type;
        std::uint32_t w, h;
        float size;
    };
    // The size matters where a cut-off or the one-dimensional type 3 is used: 0 and 0.5 are
    // refused there, while the two-dimensional types 2 and 3 accept 0. The last row gets past the
    // minimum side but its averaging window comes out as 0, so the refusal is raised deeper down
    // and must still leave the image as it was.
    const Case cases[] = {
        {"FFT dimensions argument is invalid (neither 1 nor 2).", 3, 0, 16, 16, 10},
        {"Invalid filtersize is specified.", 2, 0, 16, 16, 0},
        {"Invalid filtersize is specified.", 1, 1, 16, 16, 0.5f},
        {"Invalid filtersize is specified.", 1, 3, 16, 16, 0},
        {"Image is too small for this filter.", 1, 2, 1, 16, 0},
        {"Image is too small for this filter.", 2, 3, 1, 16, 0},
        {"Image is too small for this filter.", 2, 4, 7, 40, 0},
        {"Image is too small for this filter.", 2, 5, 40, 11, 0},
        {"Zero window size for mooving average is not allowed.", 2, 4, 10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.w << " x " << c.h);
        Image img = Random(c.w, c.h, 8);
        const Image before = img;
        ExpectMessage([&] { FftFilterImage(img, std::uint16_t(c.dims), FftFilterType(c.type), c.size, 1, 32767, nullptr); },
                      c.text);
        EXPECT_TRUE(reference::SamePixels(img, before));
    }
    // An all-zero image has nothing above its background.
    Image zero = Flat(16, 16, 0);
    ExpectMessage([&] { FftFilterImage(zero, 2, 5, 0, 1, 32767, nullptr); }, "Image is too small for this filter.");
    for (unsigned short v : zero) EXPECT_EQ(v, 0);
}

TEST(FftFilter, InterruptedTwoDimensionalFilterKeepsTheImage) {
    const Image original = Random(24, 70, 2);
    // An uninterrupted run first counts the reports. A recorder built with a number lets that many
    // reports pass and refuses the next, so reports - 1 stops at the very last one.
    ProgressRecorder counter;
    Image img = original;
    FftFilterImage(img, 2, 0, 2, 1, 32767, &counter);
    const std::size_t reports = counter.reports.size();
    ASSERT_GT(reports, 100u);
    EXPECT_EQ(counter.reports.back().done, 24u * 70);
    EXPECT_EQ(counter.reports[1].line1, "Filtering 24 x 70 image by weighting in Fourier space");
    EXPECT_EQ(counter.reports[0].line1, "Generating FFT-Plans ...");
    // Stops in the forward rows, the forward columns, the backward columns and the last backward row.
    for (std::size_t stop : {std::size_t(1), std::size_t(75), std::size_t(90), reports - 1}) {
        SCOPED_TRACE(stop);
        // Even a stop in the last backward row must leave the original. The two-dimensional filter
        // may therefore write to the image only after its whole transform has gone through.
        Image stopped = original;
        ProgressRecorder sink(stop);
        FftFilterImage(stopped, 2, 0, 2, 1, 32767, &sink);
        EXPECT_TRUE(reference::SamePixels(stopped, original));
    }
}

// The reports of the two-dimensional filters and the convolution: the plan
// report, then each pass with its text and its share of the pixels; the
// passes' column reports reach a little beyond their share (a spectrum row
// has W / 2 + 1 columns), so the shares at the passes' edges are pinned.
TEST(FftFilter, TwoDimensionalReportsGoPassByPass) {
    // Being constants with known values, W and H can be used in the lambdas that capture nothing.
    const std::uint32_t W = 24, H = 70, N = W * H;
    const std::string forward = "(performing forward Fourier Transform)",
                      weighting = "(filtering by weighting in Fourier space)",
                      backward = "(performing backward Fourier Transform)";
    ubrix::array2d<float> floats, kernel, out;
    floats.resize(W, H);
    for (std::uint32_t i = 0; i < floats.size(); ++i) floats.data[i] = float(i % 17);
    kernel.resize(3, 3);
    kernel.data.fill(1.0f);
    struct Case {
        const char* what;
        std::function<void(ProgressRecorder&)> run;
        const char* plans;
        std::string line1;
        // The first report, the last before the weighting, the weighting's,
        // the first after it.
        unsigned first, last_forward, weighted, first_backward;
    } cases[] = {
        {"by position", [](ProgressRecorder& r) { Image i = Random(W, H, 4); FftFilterImage(i, 2, 1, 3, 1, 32767, &r); },
         "Generating FFT-Plans ...", "Filtering 24 x 70 image by weighting in Fourier space", W / 4,
         13 * H / 2 + N / 4, N / 2, H / 2 + N / 2},
        {"whole spectrum",
         [](ProgressRecorder& r) { Image i = Random(W, H, 4); FftFilterImage(i, 2, 4, 0, 1, 32767, &r); },
         "Generating FFT-Plans ...", "Filtering 24 x 70 image by weighting in Fourier space", W / 4,
         13 * H / 2 + N / 4, N / 2, H / 2 + N / 2},
        {"convolution", [&](ProgressRecorder& r) { FftConvolve(floats, kernel, &out, &r); }, "Generating FFT-Plans...",
         "Convolving 24 x 70 image by weighting in Fourier space", W / 6, 13 * H / 3 + N / 2, 2 * N / 3,
         H / 3 + 2 * N / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressRecorder r;
        c.run(r);
        ASSERT_GT(r.reports.size(), 3u);
        EXPECT_EQ(r.reports[0].line1, c.plans);
        EXPECT_EQ(r.reports[0].line2, "");
        // Collects each text when it changes. A pass that came back later would appear twice and
        // fail the comparison, so this checks the order as well as the wording.
        std::vector<std::string> passes;
        std::size_t weighting_at = 0;
        for (std::size_t i = 1; i < r.reports.size(); ++i) {
            const auto& e = r.reports[i];
            EXPECT_EQ(e.line1, c.line1) << i;
            EXPECT_EQ(e.total, N) << i;
            if (passes.empty() || passes.back() != e.line2) passes.push_back(e.line2);
            if (e.line2 == weighting) weighting_at = i;
        }
        // Has to be an ASSERT: it proves that there are reports on both sides of the weighting,
        // which the indices weighting_at - 1 and weighting_at + 1 below rely on.
        ASSERT_EQ(passes, (std::vector<std::string>{forward, weighting, backward}));
        EXPECT_EQ(r.reports[1].done, c.first);
        // For the filters N is 1680: the forward rows end at 420 and 13 columns of 35 each bring
        // the count to 875, though the share ends at 840. The weighting then reports 840, so the
        // count steps back once, and the first backward column brings it to 875 again.
        EXPECT_EQ(r.reports[weighting_at - 1].done, c.last_forward);
        EXPECT_EQ(r.reports[weighting_at].done, c.weighted);
        EXPECT_EQ(r.reports[weighting_at + 1].done, c.first_backward);
        EXPECT_EQ(r.reports.back().done, N);
    }
}

TEST(FftFilter, InterruptedRowFilterConvertsTheFinishedRows) {
    const Image original = Random(30, 66, 6);
    Image full = original;
    FftFilterImage(full, 1, 0, 3, 1, 32767, nullptr);
    Image img = original;
    ProgressRecorder sink(3);  // the plan report, rows 0 and 1 go on, row 2's report stops
    FftFilterImage(img, 1, 0, 3, 1, 32767, &sink);
    EXPECT_EQ(sink.reports[1].line1, "Filtering 30 x 66 image");
    EXPECT_EQ(sink.reports[1].line2, "by weighting in Fourier space");
    // Rows 0 to 2 are filtered, including row 2 whose report was refused; row 3 onwards keeps the
    // original pixels. One-dimensional rows do not depend on each other, so a partly filtered
    // image is a valid result here.
    for (std::uint32_t y = 0; y < 66; ++y)
        for (std::uint32_t x = 0; x < 30; ++x)
            ASSERT_EQ(img.at(x, y), (y < 3 ? full : original).at(x, y)) << x << "," << y;
}

TEST(FftFilter, PlansAreMeasuredOnlyForManyRunsOfLengthsWithLargePrimeFactors) {
    struct Case {
        std::uint32_t n, transforms;
        unsigned flags;
    };
    // Both conditions must hold: more than 64 transforms and a length with a large prime factor.
    // 4093 is prime and changes to measuring between 64 and 65 runs; a factor of 7 is still
    // estimated, a factor of 11 is measured.
    const Case cases[] = {{4096, 64, FFTW_ESTIMATE}, {4093, 64, FFTW_ESTIMATE},     {4096, 65, FFTW_ESTIMATE},
                          {3000, 4096, FFTW_ESTIMATE}, {7 * 512, 100, FFTW_ESTIMATE}, {4093, 65, FFTW_MEASURE},
                          {11 * 256, 100, FFTW_MEASURE}};
    for (const Case& c : cases) EXPECT_EQ(fft::PlanFlags(c.n, c.transforms), c.flags) << c.n << " " << c.transforms;
}

// Rows and column batches spread over threads give the single thread's
// values, and an interruption on threads keeps its promise.
TEST(FftFilter, ThreadsGiveTheSameResultAndStopAsOne) {
    struct Size {
        std::uint32_t w, h;
    };
    for (const Size z : {Size{1031, 131}, Size{512, 260}}) {
        const Image original = Random(z.w, z.h, 5);
        for (int dims : {1, 2}) {
            SCOPED_TRACE(testing::Message() << z.w << " x " << z.h << " dims " << dims);
            std::vector<Image> results;
            for (unsigned threads : {1u, 8u}) {
                // A setting for the whole process, not for this image. It must be in place before
                // the filter runs and is set back after the loop.
                processing_detail::SetProcessingThreads(threads);
                Image img = original;
                FftFilterImage(img, std::uint16_t(dims), 0, 3, 1, 32767, nullptr);
                results.push_back(img);
                // Lets the plan report and the reports of rows 0 to 38 pass and refuses that of
                // row 39. The outcome must be the same on 8 threads, so rows finished ahead of
                // their turn may not show in the image.
                ProgressRecorder sink(40);
                Image stopped = original;
                FftFilterImage(stopped, std::uint16_t(dims), 1, 3, 1, 32767, &sink);
                Image full = original;
                FftFilterImage(full, std::uint16_t(dims), 1, 3, 1, 32767, nullptr);
                // Dimensions 1: rows 0 to 39 (the refused report's) are filtered, the rest as they were.
                for (std::uint32_t y = 0; y < z.h; ++y)
                    ASSERT_TRUE(std::equal(stopped.row(y), stopped.row(y) + z.w,
                                           (dims == 1 && y < 40 ? full : original).row(y)))
                        << "threads " << threads << " row " << y;
            }
            processing_detail::SetProcessingThreads(0);
            // Bit for bit, without tolerance: how rows and batches are split over the threads must
            // not change which plan or pairing a row gets.
            EXPECT_TRUE(reference::SamePixels(results[0], results[1]));
        }
    }
}

TEST(FftFilter, WidthsWithALargePrimeFactorPairTheirRows) {
    EXPECT_EQ(fft::LargestPrimeFactor(4096), 2u);
    EXPECT_EQ(fft::LargestPrimeFactor(4093), 4093u);
    EXPECT_EQ(fft::LargestPrimeFactor(2 * 2053), 2053u);
    EXPECT_EQ(fft::LargestPrimeFactor(1), 1u);
    // 64 * 61 has the largest prime factor 61 and keeps single rows, 67 pairs them. The limit lies
    // between the two and depends on the prime factor, not on the width, which is far larger in
    // the first case.
    EXPECT_FALSE(fft::HalfSpectrum(64 * 61, 3, true, "").pairs_rows());
    EXPECT_TRUE(fft::HalfSpectrum(67, 3, true, "").pairs_rows());
}

namespace {

// 67 x 131: paired rows and columns of prime lengths, run often enough to be
// measured and so written to the wisdom file.
constexpr std::uint32_t kWisdomW = 67, kWisdomH = 131;

// Asking has a side effect: the plans are made here, and if they had to be measured they are saved
// to the current wisdom file. A second call can therefore answer differently from the first, and
// SetWisdomFile must come before it.
bool PlansFromWisdom() { return fft::HalfSpectrum(kWisdomW, kWisdomH, true, "").plans_from_wisdom(); }

}  // namespace

TEST(FftWisdom, MissingEmptyDamagedAndForeignFilesAreIgnoredAndReplaced) {
    testing_support::TempDir dir;
    const std::string file = dir.file("VM.fftw-wisdom");
    const Image original = Random(kWisdomW, kWisdomH, 3);
    Image expected = original;
    FftFilterImage(expected, 2, 0, 3, 1, 32767, nullptr);

    fft::SetWisdomFile(file);
    ASSERT_FALSE(PlansFromWisdom());
    // A valid file is taken from a real save, so the truncated and foreign variants are damaged
    // copies of what the library writes. The ASSERT below protects the replace, which would throw
    // if the name were not found.
    const std::string valid = testing_support::ReadFile(file);
    ASSERT_NE(valid.find("fftwf_wisdom"), std::string::npos);
    std::string foreign = valid;
    // Same length, so nothing else in the file moves. The other name belongs to the long double
    // library, whose plans do not fit single precision.
    foreign.replace(foreign.find("fftwf_wisdom"), 12, "fftwl_wisdom");

    struct Case {
        const char* what;
        bool exists;
        std::string bytes;
    };
    const Case cases[] = {{"missing", false, ""},
                          {"empty", true, ""},
                          {"garbage", true, "(fftw-3.3.10 fftwf_wisdom #x12 (nonsense"},
                          {"truncated", true, valid.substr(0, valid.size() / 2)},
                          {"foreign precision", true, foreign}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        if (c.exists) testing_support::WriteFile(file, c.bytes);
        // Setting the name again, even the same one, must drop the plans held in memory. Otherwise
        // the next call would find the plans measured in the previous round and the damaged file
        // would never be tried.
        fft::SetWisdomFile(file);
        EXPECT_FALSE(PlansFromWisdom());  // measured afresh, nothing taken from the file
        Image img = original;
        FftFilterImage(img, 2, 0, 3, 1, 32767, nullptr);
        // Plans measured anew may round differently in the last bit.
        for (std::size_t i = 0; i < img.data.size(); ++i)
            ASSERT_LE(std::abs(int(img.data[i]) - int(expected.data[i])), 1) << i;
        // The second reset forces a read from disk, so a true answer proves that the bad file was
        // replaced by a usable one and not merely that the plans were still in memory.
        fft::SetWisdomFile(file);
        EXPECT_TRUE(PlansFromWisdom());  // the file was written anew
    }
    fft::SetWisdomFile("");
}

TEST(FftWisdom, ASecondProcessReusesTheFirstOnesPlans) {
    testing_support::TempDir dir;
    const std::string file = dir.file("Quabe/VM.fftw-wisdom");  // its folder is made
    // The exit code carries the answer out of the child: 0 for plans measured there, 1 for plans
    // taken from the file. Separate processes share no memory, so the file is the only way for the
    // second to know the plans.
    auto process = [&] {
        fft::SetWisdomFile(file);
        return PlansFromWisdom() ? 1 : 0;
    };
    EXPECT_EQ(testing_support::RunInChild(process, 60).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(testing_support::RunInChild(process, 60).exit_code, 1);
}

namespace {

// The names in a folder, the hidden temporary files of a save among them.
std::vector<std::string> Entries(const testing_support::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    // The order in which a directory is listed is unspecified, so the names are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A FIFO at the wisdom file's name held the first plan in its open for ever,
// a link to /dev/full fed the parser without end. Neither is opened: the
// plans are measured as without a file, one line says so, and the name keeps
// what stood there (no save replaces it).
TEST(FftWisdom, AFifoOrADeviceAtItsNameIsSkippedAtOnce) {
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/full");
        testing_support::TempDir dir;
        const std::string file = dir.file("VM.fftw-wisdom");
        if (fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/full", file);
        // In a child with a limit of 20 seconds, since a blocked open or an endless read would
        // otherwise hold up the whole test program. Exit code 1 means that plans were taken from
        // the file, 2 that a descriptor was left open.
        const auto child = testing_support::RunInChild(
            [&] {
                const int descriptors = testing_support::OpenDescriptorCount();
                fft::SetWisdomFile(file);
                if (PlansFromWisdom()) return 1;
                return testing_support::OpenDescriptorCount() == descriptors ? 0 : 2;
            },
            20);
        EXPECT_TRUE(child.in_time) << "killed after " << child.seconds << " s";
        EXPECT_EQ(child.exit_code, 0);
        // The whole error output is compared, so the message must come exactly once although
        // several plans are made.
        EXPECT_EQ(child.error_output,
                  "FFT wisdom file " + file + " is no readable regular file: planning without it\n");
        if (fifo)
            EXPECT_TRUE(std::filesystem::is_fifo(file));
        else
            EXPECT_EQ(std::filesystem::read_symlink(file), "/dev/full");
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"VM.fftw-wisdom"});
    }
}

// A write that fails (here past a file-size limit, as on a full disk) is one
// line, the old file stays as it was and no temporary file is left.
TEST(FftWisdom, AFailedSaveIsSaidAndLeavesTheOldFile) {
    testing_support::TempDir dir;
    const std::string file = dir.file("VM.fftw-wisdom");
    const std::string old = "(fftw-3.3.10 fftwf_wisdom)\n";
    testing_support::WriteFile(file, old);
    const auto child = testing_support::RunInChild(
        [&] {
            // A write past the limit raises a signal that ends the process by default. With the
            // signal ignored the write fails with an error code instead, which is the path under
            // test.
            platform::IgnoreFileSizeSignal();
            // 64 bytes are more than the old file holds but too few for the measured plans. The
            // limit binds the process that sets it, so it is set in the child and does not hinder
            // the other tests.
            const rlimit limit{64, 64};
            setrlimit(RLIMIT_FSIZE, &limit);
            const int descriptors = testing_support::OpenDescriptorCount();
            fft::SetWisdomFile(file);
            if (PlansFromWisdom()) return 1;
            return testing_support::OpenDescriptorCount() == descriptors ? 0 : 2;
        },
        60);
    ASSERT_TRUE(child.in_time) << child.seconds << " s";
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.error_output, "FFT wisdom not saved to " + file + ": File too large\n");
    EXPECT_EQ(testing_support::ReadFile(file), old);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"VM.fftw-wisdom"});
}

TEST(FftAdaptive, IsotropicGeometry) {
    struct Case {
        std::uint32_t side;
        IsotropicGeometry g;
    };
    // m is side / 2 + 1, and bins lies just above m times the square root of 2, the diagonal of
    // the spectrum: 8 gives 11.3 and so 12, 513 gives 725.5 and so 726. In both rows q is 6 * d
    // and c2 - c1 equals d. Side 14 still has a window of 1, where a 10 x 10 image is refused for
    // a window of 0.
    const Case cases[] = {{14, {8, 12, 1, 6, 1, 6, 7}}, {1024, {513, 726, 60, 384, 64, 416, 480}}};
    for (const Case& c : cases) {
        const IsotropicGeometry g = IsotropicGeometryOf(c.side, c.side);
        EXPECT_EQ(g.m, c.g.m);
        EXPECT_EQ(g.bins, c.g.bins);
        EXPECT_EQ(g.window, c.g.window);
        EXPECT_EQ(g.q, c.g.q);
        EXPECT_EQ(g.d, c.g.d);
        EXPECT_EQ(g.c1, c.g.c1);
        EXPECT_EQ(g.c2, c.g.c2);
    }
    // The smallest image the isotropic filter runs on.
    Image img = Random(14, 14, 3);
    EXPECT_NO_THROW(FftFilterImage(img, 2, 4, 0, 1, 32767, nullptr));
}

TEST(FftAdaptive, AnisotropicKernel) {
    const ubrix::array2d<float> k = AnisotropicKernel(120, 96);
    ASSERT_EQ(k.width, 17u);
    ASSERT_EQ(k.height, 17u);
    // The kernel is exp(-r^2 / s) around its centre (8, 8). The edge at distance 8 gives
    // exp(-4.5), about 0.011, the corner with r^2 = 128 gives exp(-9), and (9, 11) has r^2 = 1 + 9
    // = 10.
    const double s = 128.0 / 9.0;
    EXPECT_FLOAT_EQ(k.at(8, 8), 1.0f);
    EXPECT_NEAR(k.at(16, 8), std::exp(-64 / s), 1e-7);
    EXPECT_NEAR(k.at(0, 0), std::exp(-128 / s), 1e-9);
    EXPECT_NEAR(k.at(9, 11), std::exp(-10 / s), 1e-6);
}

TEST(FftAdaptive, DetailFiltersRunOnTexturedImages) {
    // Results stay finite and inside the pixel range (the conversion clamps).
    for (int type : {4, 5}) {
        Image img = Random(64, 48, 11);
        FftFilterImage(img, 2, FftFilterType(type), 0, 1, 32767, nullptr);
        // The input averages about 16000, so a constant part left in by mistake would move the
        // mean to nearly 49000, far outside the tolerance of 200 around the offset.
        double mean = 0;
        for (unsigned short v : img) mean += v;
        EXPECT_NEAR(mean / img.size(), 32767, 200) << type;  // the constant part is removed
    }
}

TEST(MovingAverageOfDoubles, WindowsShrinkTowardsBothEnds) {
    const double in[] = {1, 2, 3, 4, 5};
    struct Case {
        std::uint32_t window;
        double out[5];
    };
    // On a ramp a symmetric window returns its middle value, so the odd windows give the input
    // back if they shrink equally on both sides near the ends. Even windows have no middle and
    // land half a step higher, 1.5 for the first element, and the last element is pinned at 4.
    const Case cases[] = {{1, {1, 2, 3, 4, 5}}, {3, {1, 2, 3, 4, 5}}, {2, {1.5, 2.5, 3.5, 4.5, 4}},
                          {4, {1.5, 2.5, 3.5, 4.5, 4}}, {5, {1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        double out[5] = {};
        MovingAverageOfDoubles(in, 5, c.window, out);
        for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(out[i], c.out[i]) << "window " << c.window << " at " << i;
    }
    double out[5];
    // A window as long as the data, 5 here, is accepted by the table above; 6 is the first
    // refused.
    ExpectMessage([&] { MovingAverageOfDoubles(in, 5, 6, out); }, "Averaging window size is too big (exceeds data size).");
    ExpectMessage([&] { MovingAverageOfDoubles(in, 5, 0, out); }, "Zero window size for mooving average is not allowed.");
}

TEST(FftConvolve, UnitKernelScalesBySize) {
    ubrix::array2d<float> src, kernel, out;
    src.resize(10, 7);
    for (std::uint32_t i = 0; i < src.size(); ++i) src.data[i] = float(i % 13);
    kernel.resize(3, 3);
    kernel.data.fill(0.0f);
    // Moving a delta changes only the phase of its spectrum; the magnitude stays 1 at each
    // frequency. The source therefore comes back unshifted, multiplied by 10 * 7 = 70 because the
    // transforms are not normalised.
    kernel.at(0, 2) = 1;  // a delta anywhere: only the magnitude of its spectrum counts
    FftConvolve(src, kernel, &out, nullptr);
    ASSERT_EQ(out.width, 10u);
    for (std::uint32_t i = 0; i < src.size(); ++i) EXPECT_NEAR(out.data[i], src.data[i] * 70.0f, 1e-3) << i;

    // 8 rows against an image of 7. Being narrow enough in x does not help, since each side has to
    // fit.
    kernel.resize(3, 8);
    ExpectMessage([&] { FftConvolve(src, kernel, &out, nullptr); },
                  "Convolution kernels larger than the image are not supported");
    ubrix::array2d<float> empty;
    // An empty kernel is no error: it empties the destination, which still held the 10 x 7 result
    // of the first call.
    FftConvolve(src, empty, &out, nullptr);
    EXPECT_TRUE(out.empty());
}

// A kernel whose spectrum, centred, is real and never negative: only the
// magnitude of the framed kernel's spectrum counts, so the result is the
// circular convolution with the kernel centred on the origin, unnormalised.
TEST(FftConvolve, SmoothingKernelGivesTheCircularConvolution) {
    const std::uint32_t W = 11, H = 9;
    ubrix::array2d<float> src, kernel, out;
    src.resize(W, H);
    for (std::uint32_t i = 0; i < src.size(); ++i) src.data[i] = float((i * 7919) % 23);
    // The spectrum of 1 2 1 around its middle is 2 + 2 cos, which is never below 0, so taking the
    // magnitude loses nothing. A kernel with negative values in its spectrum would not match the
    // sum below.
    const float w[3] = {1, 2, 1};
    kernel.resize(3, 3);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) kernel.at(x, y) = w[x] * w[y];
    FftConvolve(src, kernel, &out, nullptr);
    ASSERT_EQ(out.width, W);
    ASSERT_EQ(out.height, H);
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            double sum = 0;
            // Adding W before dx keeps the unsigned index from falling below zero: x = 0 and dx =
            // -1 give 10, the last column. This is the wrap-around of the circular convolution.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += double(w[dx + 1] * w[dy + 1]) * src.at((x + W + dx) % W, (y + H + dy) % H);
            // The factor W * H = 99 again comes from the missing normalisation. Values reach about
            // 22 * 16 * 99 = 34848, so a tolerance of 1 is about one hundredth of a source grey
            // level.
            EXPECT_NEAR(out.at(x, y), sum * W * H, 1.0) << x << "," << y;
        }
}
