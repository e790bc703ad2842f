// InternationalIniFile reads '.' and ',' numbers alike, whatever the UI
// separator and the process locale.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <new>
#include <sstream>
#include <string>

#include "platform/ui_locale.h"
#include "services/international_ini_file.h"
#include "support/test_support.h"

namespace {

using testing_support::LocaleCase;


}  // namespace

TEST(InternationalIniFile, ReadsBothSeparatorsUnderEitherLocale) {
    const char* const text =
        "[pixel]\n"
        "point = 1.5\n"
        "comma = 1,5\n"
        "quoted = \"0,25\"\n"
        "thousands = 1,234.5\n"
        "exp = -2.5e3\n"
        "empty =\n"
        "word = wide\n"
        "integer = 42\n"
        "dots = 1.2.3\n"
        "plain = no separators\n";
    for (char separator : {'.', ','}) {
        LocaleCase locale(separator);
        if (!locale.have_locale()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        std::istringstream contents(text);
        InternationalIniFile ini("d.vms", contents);
        const struct {
            const char* key;
            double expected;
        } cases[] = {{"point", 1.5},     {"comma", 1.5},  {"quoted", 0.25}, {"thousands", -1},
                     {"exp", -2500},     {"empty", -1},   {"word", -1},     {"integer", 42},
                     {"missing", -1},    {"dots", -1}};
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ(ini.ReadFloat("PIXEL", c.key, -1), c.expected) << separator << " " << c.key;
        const std::string s(1, separator);
        EXPECT_EQ(ini.ReadLocalizedString("pixel", "dots", ""), "1" + s + "2" + s + "3");
        EXPECT_EQ(ini.ReadLocalizedString("pixel", "thousands", ""), "1" + s + "234" + s + "5");
        EXPECT_EQ(ini.ReadLocalizedString("pixel", "plain", ""), "no separators");
        EXPECT_EQ(ini.ReadLocalizedString("pixel", "missing", "7.5"), "7" + s + "5");
    }
}

TEST(InternationalIniFile, TheInheritedReadFloatKeepsTheUiSeparatorRule) {
    LocaleCase locale('.');
    std::istringstream text("[s]\ncomma = 1,5\n"), same(text.str());
    InternationalIniFile ini("d.ini", text);
    platform::IniFile& base = ini;
    EXPECT_DOUBLE_EQ(base.ReadFloat("s", "comma", -1), 1.5);  // the override, through the base
    platform::IniFile plain("d.ini", same);
    EXPECT_DOUBLE_EQ(plain.ReadFloat("s", "comma", -1), -1);  // the class library's own rule
}

// A file whose reading runs out of memory.
class ExhaustedIniFile : public InternationalIniFile {
public:
    using InternationalIniFile::InternationalIniFile;
    std::string ReadString(const std::string&, const std::string&, const std::string&) override {
        throw std::bad_alloc();
    }
};

TEST(InternationalIniFile, AnAllocationFailurePassesOnInsteadOfGivingTheDefault) {
    std::istringstream text("[s]\nv = 1,5\n");
    ExhaustedIniFile ini("d.ini", text);
    EXPECT_THROW(ini.ReadFloat("s", "v", -1), std::bad_alloc);
}

// A stored number that rounds to a finite float is that float: the largest
// float written with nine digits lies just above FLT_MAX as a double and is
// still "no value"; what rounds to no finite float gives the default.
TEST(InternationalIniFile, AFloatFieldTakesTheFloatItsNumberRoundsTo) {
    const struct {
        const char* text;
        float expected;  // -7: the default
    } cases[] = {
        {"3.4028235e+38", FLT_MAX},
        {"-3.4028235e+38", -FLT_MAX},
        {"3,4028235e+38", FLT_MAX},
        {"3.40282346638528859811704183484516925440e+38", FLT_MAX},
        {"3.4028235677e+38", FLT_MAX},  // just below FLT_MAX and half a spacing
        {"3.40282357e+38", -7},         // above it: rounds to infinity
        {"-3.40282357e+38", -7},
        {"3.5e+38", -7},
        {"1e39", -7},
        {"inf", -7},
        {"-inf", -7},
        {"nan", -7},
        {"1.17549435e-38", FLT_MIN},
        {"1.40129846e-45", 1.40129846e-45f},  // the smallest denormal
        {"1e-50", 0.0f},
        {"0.1", 0.1f},
    };
    std::string text = "[s]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) text += "v" + std::to_string(i) + " = " + cases[i].text + "\n";
    text += "negative_zero = -0\n";
    for (char separator : {'.', ','}) {
        LocaleCase locale(separator);
        if (!locale.have_locale()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        std::istringstream contents(text);
        InternationalIniFile ini("d.vms", contents);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(ini.ReadFiniteFloat("s", "v" + std::to_string(i), -7), cases[i].expected)
                << separator << " " << cases[i].text;
        const float zero = ini.ReadFiniteFloat("s", "negative_zero", 5);
        EXPECT_EQ(zero, 0.0f);
        EXPECT_TRUE(std::signbit(zero));
    }
}
