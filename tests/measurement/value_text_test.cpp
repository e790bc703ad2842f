// The ROI list's Value cell texts, with '.' and ',' as the user's separator
// and the process in a ',' locale.
#include <gtest/gtest.h>

#include "measurement/value_text.h"
#include "measurement_fixtures.h"

using measurement_test::LocaleCase;

TEST(RoiValueText, DecimalsFollowTheSizeOfTheNumber) {
    for (char separator : {'.', ','}) {
        LocaleCase locale(separator);
        if (!locale.have_locale()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        // Expected texts are written with '.', and this puts in the separator under test.
        const auto local = [&](std::string t) {
            for (char& c : t)
                if (c == '.') c = separator;
            return t;
        };
        // Two decimals below 10, one below 100, none from there on, with trailing zeros dropped:
        // 9.999 rounds to 10.00 and shows as 10. The limits apply to the signed value, so -123.4
        // keeps its decimal. An exact zero loses its unit, while 0.004 keeps it.
        const struct {
            float value;
            const char* text;
        } cases[] = {{0, "0"},         {3.14159f, "3.14mm"}, {12.34f, "12.3mm"}, {123.4f, "123mm"},
                     {9.999f, "10mm"}, {99.96f, "100mm"},    {0.0051f, "0.01mm"}, {0.004f, "0mm"}, {-2.5f, "-2.5mm"},
                     {-123.4f, "-123.4mm"}, {2.0f, "2mm"},   {100.5f, "101mm"}};
        for (const auto& c : cases)
            EXPECT_EQ(measurement::RoiValueNumberText(c.value, "mm"), local(c.text)) << c.value << separator;
        // In a pair the text after a zero stays.
        EXPECT_EQ(measurement::RoiValuePairText(0, "x", 2.5f, "pix"), local("0x2.5pix"));
        // Halves round up: 10.25 to 10.3 and 0.125 to 0.13.
        EXPECT_EQ(measurement::RoiValuePairText(10.25f, "mm", 0.125f, "lp/mm"), local("10.3mm0.13lp/mm"));
    }
}
