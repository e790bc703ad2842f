// Argument conventions: 32-bit fields saturate instead of wrapping, in the C
// locale whatever the process locale; ASCII case folding; on/off words;
// the quoting of file names into command lines.
#include <gtest/gtest.h>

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
