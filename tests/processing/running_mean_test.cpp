// The window and mask means against brute force, the exact divider, and the
// combination of a filtered image with its source.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "kernel_references.h"
#include "processing/filter_combination.h"
#include "processing/raster_support.h"
#include "processing/running_mean.h"
#include "processing_fixtures.h"

using fixtures::FromRows;
using fixtures::Mask;
using fixtures::Image;
using fixtures::Rows;

namespace {


// Returns the mean in a fresh image, so source and result are separate objects here. Tests of
// in-place use or of a reused destination call WindowMeanRaster directly.
Image Mean(const Image& src, std::uint32_t a, std::uint32_t b) {
    Image out;
    WindowMeanRaster(src, a, b, &out);
    return out;
}

TEST(WindowMean, MatchesBruteForceForOddEvenAndLongWindows) {
    // Around 9/10 pixels, even sizes (one further right and down), a window as
    // large as the image; bright images make sums large.
    const std::pair<std::uint32_t, std::uint32_t> windows[] = {{2, 1}, {1, 2}, {3, 3}, {9, 1},  {1, 9},  {5, 2},
                                                               {10, 1}, {4, 4}, {7, 6}, {21, 3}, {31, 17}, {2, 17}};
    for (const int lo : {0, 60000}) {
        // With lo at 60000 the whole-image window of 31 x 17 = 527 members sums to at least 31.6
        // million, while lo at 0 covers the full range of values.
        const Image src = fixtures::Random(31, 17, 9 + lo, lo, 65535);
        for (auto [a, b] : windows) {
            EXPECT_EQ(Rows(Mean(src, a, b)), Rows(fixtures::ReferenceMean(src, a, b))) << a << " x " << b;
        }
    }
}

TEST(WindowMean, TallImagesSplitIntoBandsMatchBruteForce) {
    // The 9-wide window spans the full width of this image, so nearly every column needs mirrored
    // neighbours. The 40-row window makes the rows on either side of a band border depend on
    // pixels well inside the neighbouring band.
    const Image src = fixtures::Random(9, 2100, 12);
    for (auto [a, b] : {std::pair{3u, 5u}, std::pair{2u, 2u}, std::pair{9u, 40u}})
        EXPECT_EQ(Rows(Mean(src, a, b)), Rows(fixtures::ReferenceMean(src, a, b))) << a << " x " << b;
}

TEST(WindowMean, CornerAndEdgeCases) {
    // 3 x 3 at (0, 0) sees rows and columns 1, 0, 1.
    const Image src = FromRows({{0, 9, 0}, {90, 900, 0}, {0, 0, 0}});
    // The mirror does not repeat the edge pixel: index -1 reads index 1. So 0 counts once, 9 and
    // 90 twice and 900 four times, which gives 3798 / 9 = 422.
    EXPECT_EQ(Mean(src, 3, 3).row(0)[0], (0 + 2 * 9 + 2 * 90 + 4 * 900) / 9);
    // 2 wide: the pixel and its right neighbour, the last column's mirrored one.
    EXPECT_EQ(Rows(Mean(FromRows({{10, 20, 40}}), 2, 1)), (std::vector<std::vector<int>>{{15, 30, 30}}));

    const Image im = fixtures::WithAttributes(fixtures::Random(6, 4, 1));
    // The destination starts as 1 x 1, so the call has to resize it to 6 x 4 as well as fill it.
    Image dst = fixtures::WithAttributes(FromRows({{1}}));
    WindowMeanRaster(im, 1, 1, &dst);  // an exact copy, attributes included
    EXPECT_EQ(Rows(dst), Rows(im));
    EXPECT_EQ(dst.metadata, im.metadata);
    EXPECT_EQ(dst.pixel_size_x, im.pixel_size_x);
    // A side of 0 leaves no members to average. The result is a zero image of the source's size,
    // not a division by zero, and the pixels copied by the call before must be overwritten.
    WindowMeanRaster(im, 3, 0, &dst);
    for (auto v : dst.data) EXPECT_EQ(v, 0);
    EXPECT_EQ(dst.width, 6u);
}

TEST(WindowMean, RefusesWindowsLargerThanTheImage) {
    const Image im = fixtures::WithAttributes(fixtures::Random(6, 4, 1));
    // Each pair exceeds the 6 x 4 image by one in a single direction, so width and height have to
    // be checked separately.
    for (auto [a, b] : {std::pair{7u, 1u}, std::pair{1u, 5u}}) {
        Image self = im;
        try {
            WindowMeanRaster(self, a, b, &self);
            ADD_FAILURE();
        } catch (const std::invalid_argument& e) {
            // The text is compared exactly, spelling included, so rewording the message in the
            // filter makes this test fail.
            EXPECT_STREQ(e.what(), "Averaging window is biger than the image.");
        }
        // Source and destination are the same object, so the size check must come before the first
        // write or the refused call would damage the image.
        EXPECT_EQ(Rows(self), Rows(im));
    }
    // The refusal is strict: a window equal to the image in both directions is still filtered.
    Image self = im;
    WindowMeanRaster(self, 6, 4, &self);  // as large as the image: accepted, attributes kept
    EXPECT_EQ(Rows(self), Rows(fixtures::ReferenceMean(im, 6, 4)));
    EXPECT_EQ(self.metadata, im.metadata);
    // An empty source has to be handled before the size check, since 3 is larger than a width of 0
    // and would be refused. The pixels already in dst must go.
    Image empty, dst = im;
    WindowMeanRaster(empty, 3, 3, &dst);
    EXPECT_TRUE(dst.empty());
}

TEST(WindowMean, SumsBeyond32BitsDoNotWrap) {
    // 300 x 300 = 90000 members at full brightness pass 2^32.
    Image src;
    src.resize(300, 300);
    // The full sum is 90000 * 65535 = 5898150000, above the 32-bit limit of 4294967296.
    src.data.fill(65535);
    src.row(0)[0] = 0;
    const Image out = Mean(src, 300, 300);
    // An even window of 300 reaches 149 back and 150 forward. From column 150 it covers 1 to 300,
    // and 300 mirrors to 298, so the zero in the corner is not a member. From column 0 it covers
    // -149 to 150 and meets that zero exactly once.
    EXPECT_EQ(out.row(150)[150], 65535);
    EXPECT_EQ(out.row(0)[0], 65534);  // one 0 among 90000: 65535 - 0.73, truncated
}

TEST(ExactDivider, AgreesWithIntegerDivision) {
    // The default seeding with a fixed number gives the same dividends on each run, so a failure
    // can be repeated.
    std::mt19937 rng(2);
    for (std::uint32_t d : {2u, 3u, 7u, 9u, 10u, 25u, 121u, 2601u, 65536u, 65537u, 4000000u, 4294967295u}) {
        const processing_detail::ExactDivider div(d);
        // The quotient steps from 0 to 1 between d - 1 and d, where a rounded reciprocal would
        // slip first. For the largest divisor d + 1 wraps to 0, which is well defined for unsigned
        // values and merely tests 0 twice.
        for (std::uint32_t n : {0u, 1u, d - 1, d, d + 1, 4294967295u, 4294967294u}) EXPECT_EQ(div(n), n / d) << n << " / " << d;
        for (int i = 0; i < 20000; ++i) {
            const std::uint32_t n = rng();
            // ASSERT stops at the first mismatch, as a wrong divider could otherwise report
            // thousands of them.
            ASSERT_EQ(div(n), n / d) << n << " / " << d;
        }
    }
}

TEST(MaskMean, RunAndDirectPathsMatchBruteForce) {
    const Image src = fixtures::Random(19, 14, 4);
    // A full rectangle (one run per row), a checkerboard (direct sums), a ring, a single centre member.
    for (const auto& mask : {Mask({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}), Mask({{1, 0, 1}, {0, 1, 0}, {1, 0, 1}}),
                             Mask({{0, 1, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}}), Mask({{0, 0, 0}, {0, 255, 0}, {0, 0, 0}})}) {
        Image out;
        MaskMeanRaster(src, mask, &out);
        // The reference collects the members and hands them to MeanOf. The mask median tests use
        // the same function with MedianOf.
        const Image ref = fixtures::ReferenceMasked(src, mask, fixtures::MeanOf);
        EXPECT_EQ(Rows(out), Rows(ref)) << mask.width << " x " << mask.height;
    }
}

// A disk of the given diameter as a mask.
ip::RasterImage<unsigned char> Disk(std::uint32_t d) {
    ip::RasterImage<unsigned char> m;
    m.resize(d, d);
    // For an even diameter the centre falls between pixels: d = 2 gives c = 0.5 and r2 = 1, so all
    // four pixels belong. For d = 5, c = 2 and r2 = 6.25 drop only the corners, at squared
    // distance 8, leaving 21 members.
    const double c = (d - 1) / 2.0, r2 = (d / 2.0) * (d / 2.0);
    for (std::uint32_t i = 0; i < d; ++i)
        for (std::uint32_t j = 0; j < d; ++j) m.row(i)[j] = (i - c) * (i - c) + (j - c) * (j - c) <= r2 ? 1 : 0;
    return m;
}

TEST(MaskMean, BandsOnThreadsMatchBruteForceOnAwkwardSizes) {
    struct Size {
        std::uint32_t w, h;
    };
    // A size of 1 leaves few masks that fit: the 1 x 40 image takes only Disk(1) and the two-row
    // column mask.
    const Size sizes[] = {{1, 40}, {40, 1}, {2, 2}, {7, 7}, {33, 70}, {130, 31}, {37, 300}};  // the last in bands
    const ip::RasterImage<unsigned char> masks[] = {Disk(1), Disk(2), Disk(5), Disk(7), Mask({{1, 1, 1}}),
                                                    Mask({{1}, {1}}), Mask({{1, 0, 1}, {0, 1, 0}, {1, 0, 1}})};
    for (unsigned threads : {1u, 8u}) {
        const kernel_reference::ThreadCount count(threads);
        for (const Size& s : sizes)
            for (const int hi : {65535, 3})
                for (const auto& mask : masks) {
                    // A mask larger than the image would make the filter throw, which
                    // RefusalAndEmptyMask covers.
                    if (mask.width > s.w || mask.height > s.h) continue;
                    const Image src = fixtures::Random(s.w, s.h, s.w + 5 * s.h + hi, 0, hi);
                    const auto want = Rows(fixtures::ReferenceMasked(src, mask, fixtures::MeanOf));
                    // The in-place call must give the same pixels, so the filter may not read a
                    // neighbour it has already overwritten with a mean.
                    Image out, self = src;
                    MaskMeanRaster(src, mask, &out);
                    MaskMeanRaster(self, mask, &self);
                    ASSERT_EQ(Rows(out), want) << s.w << " x " << s.h << " mask " << mask.width << " x " << mask.height
                                               << " threads " << threads;
                    ASSERT_EQ(Rows(self), want) << "in place";
                }
    }
}

TEST(MaskMean, SumsBeyondThirtyTwoBits) {
    // 257 x 257 members of 65535: the window sum passes 2^32.
    Image src = fixtures::Random(300, 259, 1, 65500, 65535);
    ip::RasterImage<unsigned char> mask;
    mask.resize(257, 257);
    mask.data.fill(1);
    // The hole splits the top row into runs of 3 and 253 members.
    mask.row(0)[3] = 0;  // not a rectangle of runs only
    Image out;
    MaskMeanRaster(src, mask, &out);
    // Brute force visits about 66000 members per pixel, so only 7 rows and 8 columns are sampled.
    for (std::uint32_t y = 0; y < src.height; y += 37)
        for (std::uint32_t x = 0; x < src.width; x += 41) {
            // The predicate receives the column first and the row second, while the mask is
            // indexed by row and then column.
            const auto v = fixtures::Neighbourhood(src, 257, 257, x, y,
                                                   [&](std::uint32_t j, std::uint32_t i) { return mask.row(i)[j] != 0; });
            ASSERT_EQ(out.row(y)[x], fixtures::MeanOf(v)) << x << ", " << y;
        }
}

TEST(MaskMean, RefusalAndEmptyMask) {
    const Image src = fixtures::WithAttributes(fixtures::Random(4, 3, 4));
    Image im = src;
    try {
        MaskMeanRaster(im, Mask({{1}, {1}, {1}, {1}}), &im);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Averaging mask is biger than the image.");
    }
    EXPECT_EQ(Rows(im), Rows(src));
    // This mask fits the image but has no member, so the result is 0 everywhere and no division by
    // the member count may happen.
    MaskMeanRaster(im, Mask({{0, 0}}), &im);
    for (auto v : im.data) EXPECT_EQ(v, 0);
}

// ---- combination ----

TEST(Combination, Table) {
    struct Case {
        std::uint8_t type;
        float p;
        int I, M, expected;
    };
    // High pass gives p + I - M with halves rounded up: 2.5 becomes 3, but -2.5 + 50 = 47.5
    // becomes 48. High boost gives I + p * (I - M), truncated: 1000 + 2 * 100 = 1200. Both are
    // limited to 0..65535, so 0 + 10 - 40 yields 0.
    const Case cases[] = {
        {kLowPass, 5.0f, 100, 40, 40},
        {kHighPass, 2.5f, 100, 100, 3},        {kHighPass, -2.5f, 100, 50, 48},
        {kHighPass, 0.49f, 100, 50, 50},     {kHighPass, 32768.0f, 100, 40, 32828},
        {kHighPass, 0.0f, 10, 40, 0},          {kHighPass, 1e10f, 0, 65535, 65535},  // offset beyond int: no wrap
        {kHighPass, -1e10f, 65535, 0, 0},
        {kHighBoost, 0.0f, 1234, 99, 1234},    {kHighBoost, 2.0f, 1000, 900, 1200},
        {kHighBoost, 2.0f, 60000, 1000, 65535}, {kHighBoost, 1.5f, 11, 10, 12},  // 12.5 truncated
        {kHighBoost, 1e12f, 2, 1, 65535},      {kHighBoost, 1e12f, 1, 2, 0},       // clamped while real
        {kHighBoost, 1.0f, 0, 30000, 0},
    };
    for (const auto& c : cases) {
        Image im = FromRows({{c.I}});
        const Image filtered = FromRows({{c.M}});
        // Without a range argument the whole image is combined.
        ASSERT_TRUE(CombineWithFiltered(&im, filtered, c.type, c.p));
        EXPECT_EQ(im.row(0)[0], c.expected) << "type " << int(c.type) << " p " << c.p << " I " << c.I << " M " << c.M;
    }
    Image im = FromRows({{1, 2}});
    // The sizes agree here, so the type 3 itself is refused. The next call pairs two pixels with
    // one. Both are reported by the return value, not by an exception.
    EXPECT_FALSE(CombineWithFiltered(&im, FromRows({{1, 2}}), 3, 0.0f));
    EXPECT_FALSE(CombineWithFiltered(&im, FromRows({{1}}), 0, 0.0f));
    EXPECT_EQ(Rows(im), (std::vector<std::vector<int>>{{1, 2}}));
}

}  // namespace

namespace {

// An interrupted median finished only some rows or columns: the pixels beyond
// keep their values instead of becoming offset + I - I.
TEST(Combination, OnlyTheFinishedRowsOrColumnsAreCombined) {
    // Image and filtered differ at every pixel, so a combined pixel cannot be mistaken for an
    // untouched one: high pass with 100 turns 10 into 100 + 10 - 1 = 109.
    const Image image = FromRows({{10, 20, 30}, {40, 50, 60}});
    const Image filtered = FromRows({{1, 2, 3}, {4, 5, 6}});
    struct Case {
        const char* name;
        FilteredRange done;
        std::uint8_t type;
        float p;
        std::vector<std::vector<int>> expected;
    };
    // Rows count from the top and columns from the left. A count beyond the width, 7 against 3,
    // means all columns. Boost by 1 in the first column gives 10 + 9 = 19 and 40 + 36 = 76.
    const Case cases[] = {
        {"whole", FilteredRange::Whole(), kHighPass, 100, {{109, 118, 127}, {136, 145, 154}}},
        {"one row", FilteredRange::Rows(1), kHighPass, 100, {{109, 118, 127}, {40, 50, 60}}},
        {"no row", FilteredRange::Rows(0), kHighPass, 100, {{10, 20, 30}, {40, 50, 60}}},
        {"two columns", FilteredRange::Columns(2), kHighPass, 100, {{109, 118, 30}, {136, 145, 60}}},
        {"more columns than the width", FilteredRange::Columns(7), kLowPass, 0, {{1, 2, 3}, {4, 5, 6}}},
        {"one column, boost", FilteredRange::Columns(1), kHighBoost, 1, {{19, 20, 30}, {76, 50, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image im = image;
        // A range of no rows is still a success: the call returns true and leaves the image as it
        // was.
        ASSERT_TRUE(CombineWithFiltered(&im, filtered, c.type, c.p, c.done));
        EXPECT_EQ(Rows(im), c.expected);
    }
}

}  // namespace
