// Argument conventions: 32-bit fields saturate instead of wrapping, in the C
// locale whatever the process locale; ASCII case folding; on/off words;
// the quoting of file names into command lines.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <stdexcept>
#include <string>

#include "foundation/constants.h"
#include "platform/c_locale.h"
#include "shell/command_args.h"
#include "shell/quote_file_name.h"

namespace {

using namespace shell;

struct IntCase {
    const char* args;
    int first, second;  // both preset to -7
    int read;
};

// %i conventions kept (hex, octal, "08" reads 0 and leaves "8"), overflow saturated.
const IntCase kIntCases[] = {
    {"3000000000 0", INT_MAX, 0, 2},
    {"-3000000000 5", INT_MIN, 5, 2},
    {"99999999999999999999999 1", INT_MAX, 1, 2},
    {"2147483647 -2147483648", INT_MAX, INT_MIN, 2},
    {"0x10 010", 16, 8, 2},
    {"08", 0, 8, 2},
    {"  12\t-3 junk", 12, -3, 2},
    {"1.5 4", 1, -7, 1},
    {"abc 4", -7, -7, 0},
    {"", -7, -7, 0},
};

void CheckInts() {
    for (const IntCase& c : kIntCases) {
        int v[2] = {-7, -7};
        EXPECT_EQ(ScanInts(c.args, v), c.read) << c.args;
        EXPECT_EQ(v[0], c.first) << c.args;
        EXPECT_EQ(v[1], c.second) << c.args;
        int f[2] = {-7, -7};
        EXPECT_EQ(ScanFiniteInts(c.args, f, "refused"), c.read) << c.args;
        EXPECT_EQ(f[0], c.first) << c.args;
        EXPECT_EQ(f[1], c.second) << c.args;
    }
}

// Field by field, the finite fields read as one scanf over the same
// conversions reads them.
void CheckFieldsAgainstOneScan() {
    const char* const texts[] = {"12 lowpass 2.5 7 -0.25", "0x1f highboost 1e3 010 3e-2", "  -4\thigh\t.5\t+9 1",
                                 "7 w 3 x", "7 w x 3", "7", "", "1.5 word", "-1 -2 -3 -4 -5", "9 wordlongerthanthirtyonecharacters 4 5 6",
                                 "5 w 1e-50 99999999999999999999 2", "3 w 2.5e 1 1"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        long long i0 = -7, i1 = -7;
        char w0[32] = "preset", w1[32] = "preset";
        float f0 = -7, g0 = -7, f1 = -7, g1 = -7;
        unsigned long long u0 = 7, u1 = 7;
        const int n = ubrix::ScanC(text, "%lli %31s %f %llu %f", &i0, w0, &f0, &u0, &g0);
        ArgumentFields fields(text, "refused");
        int read = fields.Int64(i1);
        read += fields.Word(w1);
        read += fields.Float(f1);
        read += fields.Unsigned(u1);
        read += fields.Float(g1);
        EXPECT_EQ(read, n < 0 ? 0 : n);
        EXPECT_EQ(i1, i0);
        EXPECT_STREQ(w1, w0);
        EXPECT_EQ(f1, f0);
        EXPECT_EQ(u1, u0);
        EXPECT_EQ(g1, g0);
    }
}

void CheckMixed() {
    // How a command with float, int and unsigned fields reads them.
    float f = 1.0f;
    long long x = UndefinedInt;
    unsigned long long u = 0;
    EXPECT_EQ(ubrix::ScanC("2.5 5000000000 -1", "%f %lli %llu", &f, &x, &u), 3);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(SaturateToInt(x), INT_MAX);
    EXPECT_EQ(SaturateToUnsigned(u), 4294967295u);
    EXPECT_EQ(SaturateToUnsigned(7), 7u);
}

class LocaleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(LocaleTest, IntegerFieldsSaturateAndFloatsUseThePoint) {
    CheckInts();
    CheckMixed();
    CheckFieldsAgainstOneScan();
}

// Any number field whose text reads as a number that is not finite, an
// integer field's included, is refused with the given text; the fields
// before it are read, and a field after the reading stopped is not looked at.
TEST(CommandArgs, NumberFieldsThatAreNotFiniteAreRefused) {
    for (const char* number : {"nan", "-nan", "NaN(1)", "inf", "-inf", "+Infinity", "1e309", "-1e39", "0x1p200"}) {
        SCOPED_TRACE(number);
        const std::string n = number;
        int ints[3] = {1, 2, 3};
        EXPECT_THROW(
            try { ScanFiniteInts("5 " + n + " 6", ints, "no finite number"); } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "no finite number");
                throw;
            },
            std::invalid_argument);
        EXPECT_EQ(ints[0], 5);
        EXPECT_EQ(ints[1], 2);
        float f = 0;
        long long i = 0;
        unsigned long long u = 0;
        EXPECT_THROW(ArgumentFields(n, "t").Float(f), std::invalid_argument);
        EXPECT_THROW(ArgumentFields(n, "t").Int64(i), std::invalid_argument);
        EXPECT_THROW(ArgumentFields(n, "t").Unsigned(u), std::invalid_argument);
        ArgumentFields later("1 word " + n, "first");
        later.SetNotFiniteText("second");
        ASSERT_TRUE(later.Int64(i));
        char word[32];
        ASSERT_TRUE(later.Word(word));
        try {
            later.Float(f);
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "second");
        }
        // "x" stops the reading: what follows it is never read.
        EXPECT_EQ(ScanFiniteInts("4 x " + n, ints, "t"), 1);
    }
}

// A float field takes the float its text rounds to: the largest float
// written with nine digits is itself, not refused; beyond half a spacing
// above it the text rounds to infinity and is refused.
TEST(CommandArgs, AFloatFieldTakesTheFloatItsTextRoundsTo) {
    const struct {
        const char* text;
        float value;
    } taken[] = {{"3.4028235e+38", FLT_MAX}, {"-3.4028235e+38", -FLT_MAX}, {"3.4028235677e+38", FLT_MAX},
                 {"1.17549435e-38", FLT_MIN}, {"1e-40", 1e-40f}};
    for (const auto& c : taken) {
        float f = 0;
        EXPECT_TRUE(ArgumentFields(c.text, "t").Float(f)) << c.text;
        EXPECT_EQ(f, c.value) << c.text;
    }
    for (const char* text : {"3.40282357e+38", "3.5e+38"}) {
        float f = 0;
        EXPECT_THROW(ArgumentFields(text, "t").Float(f), std::invalid_argument) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest, ::testing::Values("C", "de_DE.UTF-8"));

TEST(CommandArgs, LowerAsciiFoldsOnlyAsciiCapitals) {
    EXPECT_EQ(LowerAscii("HELP"), "help");
    EXPECT_EQ(LowerAscii("Zoom_In"), "zoom_in");
    EXPECT_EQ(LowerAscii("\xC4X\xD6"), "\xC4x\xD6");  // 8-bit bytes stay as they are
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8")) {
        EXPECT_EQ(LowerAscii("INFO"), "info");
        std::setlocale(LC_ALL, "C");
    }
}

TEST(CommandArgs, OnOffWords) {
    for (const char* on : {"true", "on", "1", " on trailing"}) EXPECT_TRUE(ParseOnOff(on)) << on;
    for (const char* off : {"false", "off", "0"}) EXPECT_FALSE(ParseOnOff(off)) << off;
    for (const char* bad : {"", "yes", "TRUE", "On", "2"}) {
        try {
            ParseOnOff(bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid argument.");
        }
    }
}

TEST(CommandArgs, RequireFileNameTakesTheFirstTokenAndRefusesNone) {
    std::string rest;
    EXPECT_EQ(RequireFileName("\"/tmp/a b.tif\" tiff", &rest), "/tmp/a b.tif");
    EXPECT_EQ(rest, " tiff");
    EXPECT_EQ(RequireFileName("  x.tif y"), "x.tif");
    for (const char* none : {"", "   ", "\"\""}) {
        try {
            RequireFileName(none);
            ADD_FAILURE() << none;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Filename is not specified.");
        }
    }
}

TEST(QuoteFileName, QuotesAndRefusesWhatTheLanguageCannotHold) {
    EXPECT_EQ(QuoteFileName("/data/scan 1.tif"), "\"/data/scan 1.tif\"");
    EXPECT_EQ(QuoteFileName(""), "\"\"");
    const std::string refused[] = {"a\"b.tif", "a\nclear", "a\rb", std::string("a\0b", 3), "\""};
    for (const std::string& name : refused) {
        EXPECT_FALSE(IsQuotableFileName(name));
        try {
            QuoteFileName(name);
            ADD_FAILURE() << name;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(),
                         "The file name contains a double quote or a line break and cannot be used in a command.");
        }
    }
}

}  // namespace
