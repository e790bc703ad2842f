// Real-to-integer conversion of pixels and the C-locale number helpers.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/c_locale.h"
#include "foundation/numeric_convert.h"
#include "foundation/pixel_policy.h"
#include "foundation/rounding.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
// This is 2^63, the first double above the int64 range; INT64_MAX itself has no exact double.
constexpr double two63 = 9223372036854775808.0;

TEST(TruncateToLowBits, TruncatesTowardZeroAndKeepsTheLowBits) {
    struct Case {
        double v;
        std::int64_t i64;
        unsigned short u16;
        unsigned char u8;
    };
    // 70000.5 truncates to 70000; less 65536 that leaves 4464 for 16 bits, and 4464 modulo 256
    // leaves 112 for 8. Values whose size reaches 2^63 give 0, including -2^63, although int64
    // could hold it.
    const Case cases[] = {
        {0.0, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {1.9, 1, 1, 1},
        {-1.9, -1, 65535, 255},
        {255.5, 255, 255, 255},
        {256.2, 256, 256, 0},
        {300.0, 300, 300, 44},
        {65535.9, 65535, 65535, 255},
        {65536.0, 65536, 0, 0},
        {70000.5, 70000, 4464, 112},
        {-65537.0, -65537, 65535, 255},
        {4611686018427393024.0, 4611686018427393024, 5120, 0},  // 2^62 + 5 * 1024
        {-4611686018427387904.0, -4611686018427387904, 0, 0},
        {two63 - 1024.0, 9223372036854774784, 64512, 0},     // the largest double below 2^63
        {two63, 0, 0, 0},
        {-two63, 0, 0, 0},
        {1e300, 0, 0, 0},
        {inf, 0, 0, 0},
        {-inf, 0, 0, 0},
        {nan, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ubrix::TruncateToInt64(c.v), c.i64) << c.v;
        EXPECT_EQ(ubrix::TruncateToLowBits<unsigned short>(c.v), c.u16) << c.v;
        EXPECT_EQ(ubrix::TruncateToLowBits<unsigned char>(c.v), c.u8) << c.v;
        // For integer pixels the policy must agree with the plain conversion, so both are held to
        // the same columns.
        EXPECT_EQ(ip::PixelPolicy<unsigned short>::FromReal(c.v), c.u16) << c.v;
        EXPECT_EQ(ip::PixelPolicy<unsigned char>::FromReal(c.v), c.u8) << c.v;
    }
}

TEST(PixelPolicy, FloatPixelsKeepTheValue) {
    using F = ip::PixelPolicy<float>;
    EXPECT_EQ(F::FromReal(-1.9), -1.9f);
    EXPECT_EQ(F::FromReal(1e10), 1e10f);
    EXPECT_EQ(F::FromReal(-inf), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(F::FromReal(nan)));
    EXPECT_EQ(F::FromSigned(-5), -5.0f);
    // Integer inputs keep their low bits too: -1 becomes 65535, and 0x1234 loses its upper byte.
    EXPECT_EQ(ip::PixelPolicy<unsigned short>::FromSigned(-1), 65535);
    EXPECT_EQ(ip::PixelPolicy<unsigned char>::FromInteger(0x1234), 0x34);
    // Unlike FromReal, Mean3 rounds, so 5.5 / 3 gives 2 where truncation would give 1.
    EXPECT_EQ(ip::PixelPolicy<unsigned short>::Mean3(1, 2, 2.5), 2);  // 1.8333 half up
    EXPECT_EQ(ip::PixelPolicy<unsigned short>::Mean3(1, 2, 1.5), 2);  // exactly 1.5
}

TEST(SaturateCast, ClampsAndNaNIsZero) {
    struct Case {
        double v;
        int i32;
        unsigned short u16;
        int round_i32;
    };
    // The columns differ in order of work: -2.5 truncates to -2, clamps to 0 for the unsigned
    // type, and rounds half up to -2, whereas 2.5 rounds to 3. Out-of-range values stop at the
    // limits of the type instead of wrapping.
    const Case cases[] = {
        {2.5, 2, 2, 3},         {-2.5, -2, 0, -2},          {-0.4, 0, 0, 0},
        {70000, 70000, 65535, 70000}, {3e9, INT32_MAX, 65535, INT32_MAX}, {-3e9, INT32_MIN, 0, INT32_MIN},
        {inf, INT32_MAX, 65535, INT32_MAX}, {-inf, INT32_MIN, 0, INT32_MIN}, {nan, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ubrix::SaturateCast<int>(c.v), c.i32) << c.v;
        EXPECT_EQ(ubrix::SaturateCast<unsigned short>(c.v), c.u16) << c.v;
        EXPECT_EQ(ubrix::SaturateRound<int>(c.v), c.round_i32) << c.v;
    }
    // 1e19 exceeds the signed 64-bit maximum of about 9.2e18, and 1e20 the unsigned one of about
    // 1.8e19.
    EXPECT_EQ(ubrix::SaturateCast<std::int64_t>(1e19), INT64_MAX);
    EXPECT_EQ(ubrix::SaturateCast<std::uint64_t>(1e20), UINT64_MAX);
}

// The branch-free form must give the scalar form's pixel for every float.
TEST(SaturateRoundBranchless, MatchesTheScalarFormOnEveryKindOfFloat) {
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const float finf = std::numeric_limits<float>::infinity();
    // Adding 0.5 to this value in float rounds to exactly 1, so a conversion that simply adds a
    // half and truncates would return 1 instead of 0.
    const float below_half = std::nextafter(0.5f, 0.0f);
    struct Case {
        float v;
        unsigned short u16;
        unsigned char u8;
    };
    const Case cases[] = {
        {0.0f, 0, 0},           {-0.0f, 0, 0},
        {below_half, 0, 0},     {0.5f, 1, 1},
        {1.5f, 2, 2},           {2.5f, 3, 3},
        {-0.5f, 0, 0},          {-0.6f, 0, 0},
        {-2.5f, 0, 0},          {std::numeric_limits<float>::denorm_min(), 0, 0},
        {254.5f, 255, 255},     {255.49998f, 255, 255},
        {255.5f, 256, 255},     {32767.5f, 32768, 255},
        {65534.5f, 65535, 255}, {std::nextafter(65534.5f, 0.0f), 65534, 255},
        {65535.0f, 65535, 255}, {65535.5f, 65535, 255},
        {70000.0f, 65535, 255}, {8388608.5f, 65535, 255},
        {std::numeric_limits<float>::max(), 65535, 255}, {-std::numeric_limits<float>::max(), 0, 0},
        {finf, 65535, 255},     {-finf, 0, 0},
        {fnan, 0, 0},           {-fnan, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ubrix::SaturateRoundBranchless<std::uint16_t>(c.v), c.u16) << c.v;
        EXPECT_EQ(ubrix::SaturateRoundBranchless<std::uint8_t>(c.v), c.u8) << c.v;
        EXPECT_EQ(ubrix::SaturateRound<std::uint16_t>(c.v), c.u16) << c.v;
        EXPECT_EQ(ubrix::SaturateRound<std::uint8_t>(c.v), c.u8) << c.v;
    }

    // Every quarter from -4 to past the 16-bit top with its two neighbours,
    // then a stride through all bit patterns (NaNs with payloads, denormals).
    long mismatches = 0;
    const auto compare = [&](float v) {
        if (ubrix::SaturateRoundBranchless<std::uint16_t>(v) != ubrix::SaturateRound<std::uint16_t>(v) ||
            ubrix::SaturateRoundBranchless<std::uint8_t>(v) != ubrix::SaturateRound<std::uint8_t>(v)) {
            // Only the first five differences are printed, while the counter goes on, so a broken
            // conversion does not flood the log.
            if (++mismatches <= 5) ADD_FAILURE() << "differs at " << v << " (bits " << std::bit_cast<std::uint32_t>(v) << ")";
        }
    };
    for (int q = -16; q <= 4 * 65540; ++q) {
        // Quarters of this size are exact in float, so v lands exactly on the rounding boundaries
        // and the two neighbours fall just beside them.
        const float v = float(q) / 4.0f;
        compare(v);
        compare(std::nextafter(v, -finf));
        compare(std::nextafter(v, finf));
    }
    // The counter is 64 bits wide because a 32-bit one would wrap before it could exceed the
    // limit, and the loop would not end. The odd stride varies the low bits and visits about a
    // million patterns.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4099) compare(std::bit_cast<float>(std::uint32_t(bits)));
    EXPECT_EQ(mismatches, 0);
}

// Numbers in files and commands must not follow the user's locale.
class CLocaleHelpers : public ::testing::Test {
protected:
    // The locale is a property of the whole process, which is why TearDown puts "C" back for the
    // tests that run afterwards. A machine without the German locale skips these tests.
    void SetUp() override {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CLocaleHelpers, FormatAndScanUseThePoint) {
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.2f", 1.5);
    // Without this check the tests below would pass even if the helpers did nothing about the
    // locale.
    ASSERT_STREQ(plain, "1,50") << "the ',' locale is not in effect";

    EXPECT_EQ(ubrix::FormatC("%.2f|%g|%d", 1.5, 0.25, 7), "1.50|0.25|7");
    const std::string long_text = ubrix::FormatC("%300.1f", 2.5);  // beyond the small buffer
    // The field width pads with spaces on the left, so the three characters of the number start at
    // offset 297.
    EXPECT_EQ(long_text.size(), 300u);
    EXPECT_EQ(long_text.substr(297), "2.5");

    double d = 0;
    float f = 0;
    int i = 0;
    // The return value counts the converted fields, as with sscanf.
    EXPECT_EQ(ubrix::ScanC("3.75 0.5 12", "%lf %f %d", &d, &f, &i), 3);
    EXPECT_EQ(d, 3.75);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(i, 12);
    // "3,75" stops at the comma in the C locale.
    EXPECT_EQ(ubrix::ScanC("3,75", "%lf", &d), 1);
    EXPECT_EQ(d, 3.0);

    char* end = nullptr;
    const char* text = "-1.25e2x";
    // The number takes seven characters, exponent included, and end is left on the 'x'.
    EXPECT_EQ(ubrix::StrToDoubleC(text, &end), -125.0);
    EXPECT_EQ(end, text + 7);
    const char* integer = "  -42,5";
    // Leading blanks are skipped and parsing stops at the comma. The next call shows that a null
    // end pointer is accepted.
    EXPECT_EQ(ubrix::StrToLongLongC(integer, &end, 10), -42);
    EXPECT_EQ(*end, ',');
    EXPECT_EQ(ubrix::StrToLongLongC("ff", nullptr, 16), 255);

    // The user's locale is back after every call.
    std::snprintf(plain, sizeof plain, "%.1f", 0.5);
    EXPECT_STREQ(plain, "0,5");
}

TEST_F(CLocaleHelpers, ScopePinsTheCLocaleForItsLifetime) {
    char buf[32];
    {
        // Inside the braces even direct library calls use the point; the destructor at the closing
        // brace brings the comma back, which the last check confirms.
        ubrix::CLocaleScope scope;
        std::snprintf(buf, sizeof buf, "%.1f", 0.5);
        EXPECT_STREQ(buf, "0.5");
        double d = 0;
        std::sscanf("2.5", "%lf", &d);
        EXPECT_EQ(d, 2.5);
    }
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    EXPECT_STREQ(buf, "0,5");
}

}  // namespace

// Halves go towards positive infinity, not away from zero: -1.5 gives -1 and -0.5 gives 0, while
// -1.5000001 is past the half and gives -2. NaN gives 0.
TEST(RoundHalfUp, HalvesGoUpAndOutOfRangeSaturates) {
    struct Case {
        double v;
        int want;
    } const cases[] = {
        {-0.5, 0}, {2.5, 3}, {2.4999, 2}, {-1.5, -1}, {-1.5000001, -2}, {0.3, 0}, {-0.3, 0},
        {1e300, std::numeric_limits<int>::max()}, {-1e300, std::numeric_limits<int>::min()},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfUp(c.v), c.want) << c.v;
}
