// The class library's number texts: FormatFloat patterns, the general form
// and the strict conversions, under both decimal separators.
#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/float_format.h"

namespace {

using controls::FloatToStr;
using controls::FormatFloat;
using controls::TryStrToFloat;
using controls::TryStrToInt;

TEST(FormatFloat, RoundsHalvesAwayFromZeroAndDropsOptionalZeros) {
    struct Case { const char* format; long double value; char separator; const char* expected; };
    // A 0 after the point always shows its digit, while a # drops it when it is a trailing zero.
    // So 0.999 under "0.0#" rounds to 1.00 and prints as 1.0. The sign is settled after rounding:
    // -0.0004 with three decimals becomes zero and loses it, -0.0005 becomes -0.001 and keeps it.
    const Case cases[] = {
        {"0", 2.5L, '.', "3"},
        {"0", -2.5L, '.', "-3"},
        {"0", 0.4L, '.', "0"},
        {"0", -0.4L, '.', "0"},  // a value that rounds to zero has no sign
        {"0", 999999.5L, '.', "1000000"},
        {"0.0", 1.0L, '.', "1.0"},
        {"0.0", 1.25L, ',', "1,3"},
        {"0.0", 9.96L, '.', "10.0"},
        {"0.0", 123456789.0L, '.', "123456789.0"},
        {"0.0#", 1.5L, ',', "1,5"},
        {"0.0#", 0.125L, '.', "0.13"},
        {"0.0#", 2.675f, '.', "2.67"},  // the float lies just below 2.675
        {"0.0#", 0.999L, '.', "1.0"},
        {"0.0##", 0.124f, '.', "0.124"},
        {"0.0##", -0.0004L, '.', "0.0"},
        {"0.0##", -0.0005L, '.', "-0.001"},
        {"0.0#####", 0.1f, '.', "0.1"},
        {"0.0#####", 1.0f / 3.0f, '.', "0.333333"},
        {"0.000", 0.5L, ',', "0,500"},
        {"0.0000000", 1.5e-7L, '.', "0.0000002"},
        {"0.0", 1e20L, '.', "1E20"},  // too many digits: the general form
    };
    for (const Case& c : cases) {
        // The cast to double serves the trace only; the call below gets the full long double.
        SCOPED_TRACE(testing::Message() << c.format << " " << double(c.value));
        EXPECT_EQ(FormatFloat(c.format, c.value, c.separator), c.expected);
    }
}

TEST(FormatFloat, RefusesPatternsItDoesNotKnow) {
    // The integer part must be a single 0, and no 0 may follow a #. A pattern always uses the dot,
    // so "0,0" is refused; the separator argument affects the output alone.
    for (const char* format : {"", "#", "#.0", "0.#0", "0,0", "00", "0.0e"}) {
        SCOPED_TRACE(format);
        EXPECT_THROW(FormatFloat(format, 1.0L, '.'), std::invalid_argument);
    }
}

TEST(FloatToStr, FifteenDigitsAndExponentFormOutsideTheFixedRange) {
    struct Case { long double value; char separator; const char* expected; };
    // The bounds of the fixed form: 0.0001 is still fixed and 0.00001 is not, while
    // 123456789012345 uses all fifteen digits and 1e15 would need sixteen. The exponent has
    // neither a plus sign nor leading zeros. The fifteen digits count from the first significant
    // one, so 45.6f shows thirteen decimals.
    const Case cases[] = {
        {0.0L, '.', "0"},
        {1.5L, ',', "1,5"},
        {-2.0L, '.', "-2"},
        {0.0001L, '.', "0.0001"},
        {0.00001L, '.', "1E-5"},
        {-1.5e-7L, ',', "-1,5E-7"},
        {123456789012345.0L, '.', "123456789012345"},
        {1e15L, '.', "1E15"},
        {2.5e20L, '.', "2.5E20"},
        {0.1f, '.', "0.100000001490116"},  // a float shows its own digits
        {45.6f, '.', "45.5999984741211"},
        {1.0L / 3.0L, '.', "0.333333333333333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(double(c.value));
        EXPECT_EQ(FloatToStr(c.value, c.separator), c.expected);
    }
}

TEST(TryStrToFloat, AcceptsOnlyTheGivenSeparatorAndWholeNumbers) {
    struct Case { const char* text; char separator; bool ok; long double value; };
    // Spaces around the number are accepted, spaces inside it are not. At least one digit is
    // needed, on either side of the separator, and an exponent mark needs digits too. 1e5000 is
    // well formed but exceeds even an 80-bit long double, and counts as a failure rather than as
    // infinity.
    const Case cases[] = {
        {"1.5", '.', true, 1.5L},     {" 2 ", '.', true, 2.0L},   {"-3.25", '.', true, -3.25L},
        {"+4", '.', true, 4.0L},      {"5.", '.', true, 5.0L},    {".5", '.', true, 0.5L},
        {"1,5", ',', true, 1.5L},     {"1E3", '.', true, 1000.0L}, {"2e-2", '.', true, 0.02L},
        {"", '.', false, 0},          {" ", '.', false, 0},       {".", '.', false, 0},
        {"-", '.', false, 0},         {"1.5", ',', false, 0},     {"1,5", '.', false, 0},
        {"1 2", '.', false, 0},       {"1e", '.', false, 0},      {"%", '.', false, 0},
        {"12a", '.', false, 0},       {"1e5000", '.', false, 0},  {"1.2.3", '.', false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' with " << c.separator);
        // No case expects -99, so a call that returns true without storing a result is noticed.
        // After a refusal the content of v is left unchecked.
        long double v = -99;
        EXPECT_EQ(TryStrToFloat(c.text, c.separator, v), c.ok);
        if (c.ok) {
            // Compares with the small tolerance of EXPECT_DOUBLE_EQ, because a decimal such as
            // 0.02 has no exact binary form and may differ in its last bits.
            EXPECT_DOUBLE_EQ(double(v), double(c.value));
        }
    }
}

TEST(TryStrToInt, DecimalDigitsWithinThirtyTwoBits) {
    struct Case { const char* text; bool ok; std::int32_t value; };
    // A leading space is accepted but a trailing one is not, unlike in TryStrToFloat. The lowest
    // value needs care, since its magnitude 2147483648 does not fit a positive 32-bit integer, and
    // the twenty nines exceed 64 bits as well.
    const Case cases[] = {
        {"42", true, 42},           {"-7", true, -7},
        {" 12", true, 12},          {"+3", true, 3},
        {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
        {"", false, 0},             {"-", false, 0},
        {"12 ", false, 0},          {"1.0", false, 0},
        {"2147483648", false, 0},   {"-2147483649", false, 0},
        {"99999999999999999999", false, 0}, {"1-2", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t v = -99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

}  // namespace
