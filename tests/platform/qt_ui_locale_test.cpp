// The windows' decimal separator from the locale: a locale's one-character
// ASCII decimal point, '.' for any other; and at start-up the system's, which
// this test process has set to de_DE (LC_ALL, see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/qt_ui_locale.h"
#include "platform/ui_locale.h"

namespace {

TEST(QtUiLocale, TheSeparatorIsTheLocalesAsciiDecimalPoint) {
    const struct {
        QLocale locale;
        char separator;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), ','},
        {QLocale(QLocale::French, QLocale::France), ','},
        {QLocale(QLocale::English, QLocale::UnitedStates), '.'},
        {QLocale::c(), '.'},
        // U+066B, no character of the 8-bit edits
        {QLocale(QLocale::Arabic, QLocale::Egypt), '.'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::DecimalSeparatorOf(c.locale), c.separator) << c.locale.name().toStdString();
}

TEST(QtUiLocale, StartUpTakesTheSystemLocalesSeparator) {
    platform::SetUiDecimalSeparator('.');
    platform::InitUiDecimalSeparatorFromSystem();
    EXPECT_EQ(platform::UiDecimalSeparator(), ',');
    platform::SetUiDecimalSeparator('.');
}

}  // namespace
