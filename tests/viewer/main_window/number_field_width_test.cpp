// The number fields with a text limit, in their own windows offscreen: the
// longest text a user can type that the field's checks still show stays
// whole, shows in the error colours when out of range, and fits the field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/crop/crop_form.h"
#include "viewer/dialogs/resize_form.h"
#include "viewer/dialogs/running_win_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/main_window/viewer_image_menu.h"
#include "viewer/program.h"

namespace {

// The room a line edit leaves for its text: the style's contents rect less
// the two pixels QLineEdit keeps on either side.
int TextRoom(const QLineEdit& e) {
    QStyleOptionFrame option;
    option.initFrom(&e);
    option.rect = e.contentsRect();
    option.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &e) : 0;
    const QMargins m = e.textMargins();
    return e.style()->subElementRect(QStyle::SE_LineEditContents, &option, &e).width() - m.left() - m.right() - 4;
}

class NumberFieldWidth : public ::testing::Test, protected testing_support::WithProgram {
protected:
    NumberFieldWidth() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        ip::RasterImage<unsigned short> image;
        image.resize(2000, 4);
        Main().image = image;
        Main().OnImageReplaced();
    }
    ~NumberFieldWidth() override {
        SetImageMenuDialogRunner({});
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

// Opens the field's window, hands the field to the check, closes the window.
using FieldCheck = std::function<void(VisualNumericEdit&)>;

void InDialog(QAction* item, const std::function<VisualNumericEdit&(QDialog&)>& field, const FieldCheck& check) {
    int runs = 0;
    SetImageMenuDialogRunner([&](QDialog& d) {
        ++runs;
        d.show();
        check(field(d));
        d.reject();
    });
    item->trigger();
    EXPECT_EQ(runs, 1);
}

void InToolWindow(QWidget& window, VisualNumericEdit& field, const FieldCheck& check) {
    window.show();
    check(field);
    window.hide();
}

TEST_F(NumberFieldWidth, TheLongestTextTheChecksShowStaysWholeInTheErrorColoursAndFits) {
    struct Case {
        const char* field;
        const char* text;  // its limit's worth of characters, out of range
        std::function<void(const FieldCheck&)> open;
    };
    const Case cases[] = {
        // Widths up to 999: one more digit than the range needs.
        {"profiler width", "5000",
         [this](const FieldCheck& check) {
             TProfilerForm& p = *Windows().profiler;
             InToolWindow(p, *p.ProfileWidth, check);
         }},
        // Up to the image's 2000 pixels, though designed for three digits.
        {"running window x size", "20000",
         [this](const FieldCheck& check) {
             InDialog(Main().MeanMenu,
                      [](QDialog& d) -> VisualNumericEdit& {
                          auto& form = dynamic_cast<TRunningWinForm&>(d);
                          form.RectangularWinRadioButton->click();
                          return *form.XSize;
                      },
                      check);
         }},
        // Factors up to 1000, five characters.
        {"resize factor", "99999",
         [this](const FieldCheck& check) {
             InDialog(Main().ResizeMenu,
                      [](QDialog& d) -> VisualNumericEdit& { return *dynamic_cast<TResizeForm&>(d).XFactor; }, check);
         }},
        // Seven characters, more than a start in 2000 pixels needs.
        {"crop start", "9999999",
         [this](const FieldCheck& check) {
             TCropForm& c = *Windows().crop;
             InToolWindow(c, *c.xStart, check);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        c.open([&](VisualNumericEdit& e) {
            ASSERT_TRUE(e.isEnabled());
            e.setFocus(Qt::TabFocusReason);
            e.selectAll();
            const QString text = QString::fromLatin1(c.text);
            QTest::keyClicks(&e, text + QLatin1Char('9'));  // a character more is cut
            EXPECT_EQ(e.text(), text);
            QTest::keyClick(&e, Qt::Key_Return);
            EXPECT_EQ(e.text(), text);
            EXPECT_EQ(e.palette().color(QPalette::Base), QColor(255, 0, 0));
            EXPECT_EQ(e.palette().color(QPalette::Text), QColor(255, 255, 255));
            EXPECT_LE(QFontMetrics(e.font()).horizontalAdvance(text), TextRoom(e))
                << "field " << e.width() << " wide";
        });
    }
}

}  // namespace
