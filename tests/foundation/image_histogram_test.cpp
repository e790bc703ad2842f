/*
 * Checks the minimum and maximum search and the histograms of 16-bit images, over the whole image
 * or a rectangle and with or without a lookup table. Small images have values that can be worked
 * out by hand, while the larger ones are counted again by simple loops in the test. Histograms
 * have 65536 bins and are reused between calls, so the tests also look for counts left over from
 * an earlier call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/image.h"
#include "foundation/image_rect.h"

namespace {

// 4 x 3: values 10 * (y * 4 + x) + 100, so 100 .. 210.
ip::RasterImage<unsigned short> Ramp() {
    ip::RasterImage<unsigned short> im;
    im.resize(4, 3);
    for (std::uint32_t i = 0; i < 12; ++i) im.data[i] = std::uint16_t(100 + 10 * i);
    return im;
}

// A non-monotonic LUT: v -> 1000 - v.
ValueLut16 Reverse() {
    ValueLut16 lut;
    // The guard keeps 1000 - v from going negative and wrapping; the values of Ramp stay well
    // below 1000.
    for (std::uint32_t v = 0; v < 65536; ++v) lut.table[v] = std::uint16_t(v <= 1000 ? 1000 - v : 0);
    // The table is applied only when linear is false, as the cases below show.
    lut.linear = false;
    return lut;
}

TEST(MinMaxInRect, TakesTheExtremesOfTheRectangleThroughTheLut) {
    const auto im = Ramp();
    const ValueLut16 lut = Reverse();
    ValueLut16 linear;
    struct Case {
        // The order is left, top, right, bottom, with right and bottom excluded. {1, 1, 3, 3}
        // covers 150, 160, 190 and 200, and through the reversing table 200 becomes the minimum
        // 800 and 150 the maximum 850.
        int rect[4];
        const ValueLut16* lut;
        bool ok;
        int lo, hi;
    } cases[] = {
        {{0, 0, 4, 3}, nullptr, true, 100, 210},
        {{1, 1, 3, 3}, nullptr, true, 150, 200},
        {{1, 1, 3, 3}, &linear, true, 150, 200},  // a linear LUT is not used
        {{1, 1, 3, 3}, &lut, true, 800, 850},
        {{0, 0, 5, 3}, nullptr, false, 0, 0},     // not within the image
        {{2, 0, 2, 3}, nullptr, false, 0, 0},     // empty
        {{-1, 0, 2, 3}, nullptr, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint16_t lo = 0, hi = 0;
        EXPECT_EQ(MinMaxInRect(im, c.rect, c.lut, &lo, &hi), c.ok) << c.rect[0] << "," << c.rect[2];
        if (c.ok) {
            EXPECT_EQ(lo, c.lo);
            EXPECT_EQ(hi, c.hi);
        }
    }
    std::uint16_t hi = 0;
    const int all[4] = {0, 0, 4, 3};
    EXPECT_TRUE(MinMaxInRect(im, all, nullptr, nullptr, &hi));  // either out may be left out
    EXPECT_EQ(hi, 210);
    ip::RasterImage<unsigned short> empty;
    // An empty image is refused even when no output is asked for.
    EXPECT_FALSE(MinMaxInRect(empty, all, nullptr, nullptr, nullptr));
}

TEST(ImageHistogram, CountsEveryPixelThroughTheLutAndReusesTheBins) {
    auto im = Ramp();
    im.data[11] = 100;  // two pixels of 100
    ubrix::vector<unsigned int> h;
    ComputeImageHistogram(im, nullptr, &h);
    ASSERT_EQ(h.size(), 65536u);
    EXPECT_EQ(h[100], 2u);
    EXPECT_EQ(h[110], 1u);
    EXPECT_EQ(h[210], 0u);
    std::uint64_t total = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) total += h[v];
    // The sum over the bins equals the 4 x 3 pixels, so nothing was counted twice or left out.
    EXPECT_EQ(total, 12u);

    const ValueLut16 lut = Reverse();
    const unsigned int* bins = h.data();
    ComputeImageHistogram(im, &lut, &h);
    EXPECT_EQ(h.data(), bins);  // no new block
    // Both pixels of 100 now count at 1000 - 100 = 900.
    EXPECT_EQ(h[900], 2u);
    EXPECT_EQ(h[100], 0u);       // the old counts are gone
    EXPECT_EQ(h[1000 - 110], 1u);

    ip::RasterImage<unsigned short> empty;
    ComputeImageHistogram(empty, nullptr, &h);
    for (std::uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(h[v], 0u);
    ComputeImageHistogram(im, nullptr, nullptr);  // nothing to fill: nothing happens
}

TEST(RectHistogram, CountsTheRectangleOnlyAndLeavesZerosOutsideTheImage) {
    const auto im = Ramp();
    ubrix::vector<unsigned int> h;
    const int rect[4] = {1, 1, 3, 3};  // 150, 160, 190, 200
    ComputeRectHistogram(im, rect, nullptr, &h);
    std::uint64_t total = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) total += h[v];
    EXPECT_EQ(total, 4u);
    EXPECT_EQ(h[150], 1u);
    EXPECT_EQ(h[200], 1u);
    EXPECT_EQ(h[140], 0u);
    // The right edge 5 lies beyond the width 4. The rectangle is refused as a whole, not clipped,
    // or 200 and 210 would have been counted.
    const int outside[4] = {2, 2, 5, 3};
    ComputeRectHistogram(im, outside, nullptr, &h);
    for (std::uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(h[v], 0u);
}

// Long runs of one value and odd row lengths go through the interleaved counters.
TEST(RectHistogram, OddWidthsAndFlatRunsAreCountedExactly) {
    ip::RasterImage<unsigned short> im;
    im.resize(37, 5);
    // The width 37 is not a multiple of 7, so the columns holding 9 shift from row to row, between
    // runs of six equal values.
    for (std::uint32_t i = 0; i < im.data.size(); ++i) im.data[i] = i % 7 == 0 ? 9 : 65535;
    ubrix::vector<unsigned int> h;
    const int rect[4] = {3, 1, 36, 4};
    ComputeRectHistogram(im, rect, nullptr, &h);
    unsigned nine = 0;
    for (int y = 1; y < 4; ++y)
        for (int x = 3; x < 36; ++x) nine += im.at(std::uint32_t(x), std::uint32_t(y)) == 9;
    EXPECT_EQ(h[9], nine);
    // The rectangle has 3 rows of 33 pixels, and those that are not 9 must be 65535.
    EXPECT_EQ(h[65535], 3u * 33u - nine);
}

}  // namespace

namespace {

// Large enough to be counted in bands on several threads.
TEST(ImageHistogram, BandsOfALargeImageAddUpExactly) {
    ip::RasterImage<unsigned short> im;
    im.resize(4099, 3001);
    for (std::uint32_t y = 0; y < im.height; ++y)
        for (std::uint32_t x = 0; x < im.width; ++x) im.at(x, y) = static_cast<unsigned short>((x * 7 + y * 13) % 5000);
    std::vector<std::uint64_t> expect(65536, 0), expect_rect(65536, 0);
    // The rectangle cuts columns and rows off each side, so an error at an edge changes the
    // counts.
    const int rect[4] = {3, 2, 4098, 2999};
    for (std::uint32_t y = 0; y < im.height; ++y)
        for (std::uint32_t x = 0; x < im.width; ++x) {
            ++expect[im.at(x, y)];
            if (int(x) >= rect[0] && int(x) < rect[2] && int(y) >= rect[1] && int(y) < rect[3]) ++expect_rect[im.at(x, y)];
        }
    ubrix::vector<unsigned int> h;
    ComputeImageHistogram(im, nullptr, &h);
    for (std::uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(h[v], expect[v]) << v;
    // The bins still hold the counts of the whole image, so the call must clear them before it
    // counts.
    ComputeRectHistogram(im, rect, nullptr, &h);
    for (std::uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(h[v], expect_rect[v]) << v;
}

}  // namespace
