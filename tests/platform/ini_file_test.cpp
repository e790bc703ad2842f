// The INI reader's profile rules: case, first match, trimming, quotes,
// comments, section lists, integers and booleans, long values.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/c_locale.h"
#include "platform/ini_file.h"

using platform::IniFile;

namespace {

// Shared by several tests below: it starts with the UTF-8 byte order mark, mixes CRLF and LF
// endings and holds [image] twice in different case, so a changed or moved line can alter what
// more than one test expects.
const char* const kDataset =
    "\xEF\xBB\xBF"
    "orphan=before any section\r\n"
    "[Identity]\r\n"
    "key='Vuma!' Dataset\r\n"
    "; key=commented out\r\n"
    "[image]\n"
    "  File Name  =  \"C:\\data\\a b.tif\"  \n"
    "quoted_inside = a \"b\" c\n"
    "single_quote = \"\n"
    "two_pairs = \"\"x\"\"\n"
    "empty =\n"
    "no equals sign here\n"
    "Width = 1024\n"
    "width = 2048\n"
    "neg = -17\n"
    "hex = $1F\n"
    "hex2 = 0x10\n"
    "all_bits = $FFFFFFFF\n"
    "too_big = 3000000000\n"
    "word = abc\n"
    "yes = 7\n"
    "no = 0\n"
    "[IMAGE]\n"
    "width = 4096\n"
    "later = only in the second [image]\n"
    "[ spaced section ]\n"
    "a=b=c\n";

}  // namespace

TEST(IniFile, ReadsStringsByTheProfileRules) {
    std::istringstream text(kDataset);
    IniFile ini("d.vms", text);
    // The <default> result tells an absent key from one with an empty value. One outer pair of
    // quotes is taken off: ""x"" becomes "x", while a lone quote has no partner and stays. A line
    // splits at its first equals sign, so a=b=c gives key a and value b=c.
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"identity", "KEY", "'Vuma!' Dataset"},
        {"image", "file name", "C:\\data\\a b.tif"},
        {"image", "quoted_inside", "a \"b\" c"},
        {"image", "single_quote", "\""},
        {"image", "two_pairs", "\"x\""},
        {"image", "empty", ""},
        {"image", "width", "1024"},              // first key wins
        {"image", "later", "<default>"},         // the second [IMAGE] is never searched
        {"spaced section", "a", "b=c"},
        {"image", "no equals sign here", "<default>"},
        {"", "orphan", "<default>"},
        {"missing", "key", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;
    EXPECT_TRUE(ini.ValueExists("IMAGE", "Empty"));
    EXPECT_FALSE(ini.ValueExists("image", "later"));
    EXPECT_TRUE(ini.SectionExists("Spaced Section"));
}

TEST(IniFile, ListsSectionsAndKeysInFileOrder) {
    std::istringstream text(kDataset);
    IniFile ini("d.vms", text);
    // The stale entry shows that ReadSections replaces the list's contents rather than adding to
    // them.
    std::vector<std::string> sections{"stale"};
    ini.ReadSections(sections);
    // Names keep the file's spelling without the blanks inside the brackets, and image and IMAGE
    // are listed apart although lookups ignore case.
    EXPECT_EQ(sections, (std::vector<std::string>{"Identity", "image", "IMAGE", "spaced section"}));
    std::vector<std::string> keys;
    ini.ReadSection("identity", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"key"}));
}

TEST(IniFile, ReadsIntegersAndBooleansOrTheDefault) {
    std::istringstream text(kDataset);
    IniFile ini("d.vms", text);
    // $1F is 1 * 16 + 15 = 31. $FFFFFFFF sets all 32 bits and comes back as -1, while decimal
    // 3000000000 is over 2147483647 and gives the default. No value in the file is -5, so -5 can
    // only mean the default.
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"width", 1024}, {"neg", -17},      {"hex", 31},     {"hex2", 16},    {"all_bits", -1},
                 {"too_big", -5}, {"word", -5},      {"empty", -5},   {"missing", -5}, {"file name", -5}};
    for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("image", c.key, -5), c.expected) << c.key;
    // For yes and no the default is the opposite of the expected result, so the answer has to come
    // from the file.
    EXPECT_TRUE(ini.ReadBool("image", "yes", false));
    EXPECT_FALSE(ini.ReadBool("image", "no", true));
    EXPECT_TRUE(ini.ReadBool("image", "missing", true));
    EXPECT_FALSE(ini.ReadBool("image", "word", false));
}

TEST(IniFile, HasNoLengthLimitAndReadsAFailedStreamAsEmpty) {
    const std::string long_value(100000, 'v');
    std::istringstream text("[s]\nk=" + long_value + "\n");
    IniFile ini("long.ini", text);
    EXPECT_EQ(ini.ReadString("s", "k", ""), long_value);

    std::istringstream failed("[s]\nk=v\n");
    // Set before the reader is built, so its reads fail although the text holds a valid key.
    failed.setstate(std::ios::badbit);
    IniFile none("failed.ini", failed);
    EXPECT_EQ(none.ReadString("s", "k", "def"), "def");
    std::vector<std::string> sections{"stale"};
    none.ReadSections(sections);
    EXPECT_TRUE(sections.empty());
}

// The one parser of the decimal form behind TextToFloat and the numeric
// controls: the whole text, no blanks, spelt again for the C functions.
TEST(DecimalToCForm, SpellsTheNumberWithAPointOrRefusesIt) {
    // With a comma as separator, -0,25E+3 gives -0.25e+3: the comma becomes a point and E a small
    // e. Digits on one side of the separator are enough (5. and +,5), but - and .e5 have none, and
    // 1e+ lacks its exponent's digits.
    const struct {
        const char* text;
        char separator;
        const char* c_form;  // null: refused
    } cases[] = {
        {"1,5", ',', "1.5"},   {"-0,25E+3", ',', "-0.25e+3"}, {"+,5", ',', "+.5"}, {"5.", '.', "5."},
        {"1.5", ',', nullptr}, {" 1", '.', nullptr},          {"1 ", '.', nullptr}, {"", '.', nullptr},
        {"-", '.', nullptr},   {".e5", '.', nullptr},         {"1e+", '.', nullptr}, {"1.2.3", '.', nullptr},
    };
    for (const auto& c : cases) {
        // A refusal must leave the output untouched, which this start value shows.
        std::string out = "unchanged";
        EXPECT_EQ(ubrix::DecimalToCForm(c.text, c.separator, &out), c.c_form != nullptr) << c.text;
        EXPECT_EQ(out, c.c_form ? c.c_form : "unchanged") << c.text;
    }
}

TEST(TextToFloat, AcceptsTheClassLibraryFormWithTheGivenSeparatorOnly) {
    // Unlike DecimalToCForm, this accepts blanks around the number, but not inside it. 1e400 is
    // well formed yet beyond the range of a double, about 1.8e308, and is refused.
    const struct {
        const char* text;
        char separator;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", '.', true, 1.5},        {"1,5", ',', true, 1.5},      {"1,5", '.', false, 0},
        {" -2.5e3 ", '.', true, -2500}, {"+.5", '.', true, 0.5},      {"5.", '.', true, 5},
        {"1E-2", '.', true, 0.01},      {"1,234.5", '.', false, 0},   {"", '.', false, 0},
        {".", '.', false, 0},           {"1e", '.', false, 0},        {"abc", '.', false, 0},
        {"inf", '.', false, 0},         {"nan", '.', false, 0},       {"0x10", '.', false, 0},
        {"1e400", '.', false, 0},       {"1.5 x", '.', false, 0},     {"- 1", '.', false, 0},
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(platform::TextToFloat(c.text, c.separator, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}
