/*
 * Checks the 65536-entry table that turns a 16-bit pixel value into a grey level, and the search
 * for an image's saturation value. Build wraps BuildDisplayLut and returns the filled table, so a
 * test can compare entries with a formula or with a second table built from other settings. Grey
 * levels run from 0 to 252, which is why 252 recurs as the white end. The saturation tests place a
 * chosen maximum in an otherwise uniform image and pass it to SaturationValueOf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/rounding.h"
#include "viewer/display/display_lut.h"
#include "display_fixture.h"

namespace {

DisplayLut Build(int black, int white, float gamma, bool negative, const ValueLut* value_lut = nullptr) {
    DisplayLut lut;
    BuildDisplayLut(&lut, black, white, gamma, negative, value_lut);
    return lut;
}

TEST(DisplayLut, DefaultRampTruncatesTheExactProductOfASinglePrecisionSlope) {
    const DisplayLut lut = Build(0, 65535, 1.0f, false);
    EXPECT_EQ(lut.table[0], 0);
    EXPECT_EQ(lut.table[65535], 252);
    // 21845 and 43690 are a third and two thirds of the range: the slope
    // rounded to float lies just below 252/65535, so the steps come one late.
    EXPECT_EQ(lut.table[21845], 83);
    EXPECT_EQ(lut.table[43690], 167);
    const double s = static_cast<float>(252.0 / 65535.0);
    // Stops before 65535: with the slope just below 252/65535 the product there truncates to 251,
    // while the white point itself must give 252.
    for (int i = 1; i < 65535; ++i) ASSERT_EQ(lut.table[i], int(std::trunc(i * s))) << i;
}

TEST(DisplayLut, EqualBlackAndWhiteSplitAtThePointWithTheGammaOfOneHalf) {
    const DisplayLut lut = Build(1000, 1000, 0.5f, false);
    EXPECT_EQ(lut.table[0], 0);
    EXPECT_EQ(lut.table[999], 0);
    EXPECT_EQ(lut.table[1000], 178);  // 252 x 0.5^0.5 truncated
    EXPECT_EQ(lut.table[1001], 252);
    EXPECT_EQ(lut.table[65535], 252);
}

TEST(DisplayLut, NegativeViewFallsFromWhiteAndEqualsSwappedPoints) {
    const DisplayLut lut = Build(100, 200, 1.0f, true);
    EXPECT_EQ(lut.table[0], 252);
    EXPECT_EQ(lut.table[100], 252);
    EXPECT_EQ(lut.table[200], 0);
    EXPECT_EQ(lut.table[65535], 0);
    // (150 - 200) x float(-2.52): the float slope is a hair below 2.52.
    EXPECT_EQ(lut.table[150], 125);
    for (int i = 101; i < 200; ++i) EXPECT_LE(lut.table[i], lut.table[i - 1]) << i;
    // Swapping the points without the negative flag must give the same table, entry for entry.
    const DisplayLut swapped = Build(200, 100, 1.0f, false);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(swapped.table[i], lut.table[i]) << i;
}

TEST(DisplayLut, ValueLutIsAppliedFirstAndOnlyWhileNotLinear) {
    ValueLut reverse;
    for (int i = 0; i < 65536; ++i) reverse.table[i] = static_cast<unsigned short>(65535 - i);
    reverse.linear = false;
    const DisplayLut plain = Build(1000, 9000, 1.0f, false);
    const DisplayLut mapped = Build(1000, 9000, 1.0f, false, &reverse);
    // Entry i first becomes 65535 - i and then goes through the ramp, so entry 0 reads the plain
    // table at 65535 and shows white.
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(mapped.table[i], plain.table[65535 - i]) << i;
    reverse.linear = true;  // the flag alone decides
    const DisplayLut ignored = Build(1000, 9000, 1.0f, false, &reverse);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(ignored.table[i], plain.table[i]) << i;
}

TEST(DisplayLut, GammaRoundsHalfUpWithAValueLutAndTruncatesWithout) {
    ValueLut identity;  // same values, but in use
    for (int i = 0; i < 65536; ++i) identity.table[i] = static_cast<unsigned short>(i);
    identity.linear = false;
    const DisplayLut plain = Build(0, 1000, 2.0f, false);
    const DisplayLut with_lut = Build(0, 1000, 2.0f, false, &identity);
    int differing = 0;
    for (int v = 1; v < 1000; ++v) {
        // At v = 100 this is 252 x 0.01 = 2.52, which gives 2 without a value LUT and 3 with one.
        const double x = 252 * std::pow(v / 1000.0, 2.0);
        ASSERT_EQ(plain.table[v], int(x)) << v;
        ASSERT_EQ(with_lut.table[v], RoundHalfUp(x)) << v;
        differing += plain.table[v] != with_lut.table[v];
    }
    // Proves that the two rounding rules were told apart at least once; otherwise the identity LUT
    // would have tested nothing new.
    EXPECT_GT(differing, 0);
}

TEST(DisplayLut, EntriesStayGreyLevelsForAnyGamma) {
    for (float g : {-3.0f, 0.0f, 1e-30f, 40.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
        // Black 0 takes the ramp and black 500 the split at equal points, where gamma -3 would
        // give 252 x 8 if the result were not limited.
        for (int black : {0, 500}) {
            const DisplayLut lut = Build(black, 500, g, false);
            for (int i = 0; i < 65536; ++i) ASSERT_LE(lut.table[i], 252) << g << " " << i;
        }
    }
    // Points at the ends of the int range do not overflow the ramp.
    const DisplayLut wide = Build(INT32_MIN, INT32_MAX, 1.0f, false);
    // Zero lies midway between the two points, hence about half of 252. Their distance, 2^32 - 1,
    // does not fit an int.
    EXPECT_NEAR(wide.table[0], 126, 1);
}

TEST(SaturationValue, OnlyAMaximumOfTwoToTheNMinusOne) {
    struct Case {
        unsigned short max;
        unsigned short expected;
    };
    const Case cases[] = {{4095, 4095}, {4094, 0}, {65535, 65535}, {1, 1}, {3, 3}, {0, 0}, {32768, 0}, {32767, 32767}};
    for (const Case& c : cases) {
        auto image = display_test::Filled(3, 2, 0);
        image.at(2, 1) = c.max;
        EXPECT_EQ(SaturationValueOf(&image), c.expected) << c.max;
    }
    ip::RasterImage<unsigned short> empty;
    EXPECT_EQ(SaturationValueOf(&empty), 0);
    EXPECT_EQ(SaturationValueOf(nullptr), 0);
}

// A large image is searched in bands: the maximum of any band, first or last row, counts.
TEST(SaturationValue, TheMaximumOfEveryBandOfALargeImage) {
    const std::uint32_t w = 4096, h = 4100;  // four bands and more, not a multiple of them
    for (const std::uint32_t y : {0u, h / 2, h - 1}) {
        auto image = display_test::Filled(w, h, 1000);
        image.at(w - 1, y) = 16383;
        // 1023 is itself 2^10 - 1, so a search that returned one band's maximum instead of the
        // overall one could be caught by it.
        image.at(0, h - 1 - y) = y == h / 2 ? 16383 : 1023;
        EXPECT_EQ(SaturationValueOf(&image), 16383) << y;
        // One more than 2^14 - 1, so the result is 0, even in the middle case where 16383 still
        // stands in the row above.
        image.at(w - 1, y) = 16384;
        EXPECT_EQ(SaturationValueOf(&image), 0) << y;
    }
}

}  // namespace
