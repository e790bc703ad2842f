// The pixel-arithmetic dialog offscreen and behind the Image menu: its
// introduction in the normal text colour, entering the name switches the
// operand, the name's colours, Browse through the dialog service, Escape, and
// the real item's line reaching the interpreter (2,5 as 2.5 under ',', a
// comma in the image name kept, Cancel running nothing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "controls/visual_editable_float.h"
#include "platform/c_locale.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/dialogs/pixel_arithmetic_form.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/main_window/viewer_image_menu.h"
#include "viewer/program.h"

namespace {

// Exercises the pixel-arithmetic dialog at three depths: the form over its model, the menu item
// with a viewer that records the interpreted operation, and the whole program computing real
// pixels. Where the menu opens the dialog, a runner installed beforehand receives the form and
// plays the user, and the resulting line goes down the road to the viewer. The fixture creates the
// application settings in a temporary folder first and drops the runner and the settings
// afterwards. Focus changes are sent straight to the widget as events, so they do not depend on an
// active window.
void Focus(QWidget* w, QEvent::Type type) {
    QFocusEvent event(type, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &event);
}

// Records what the interpreter hands the operation.
class RecordingViewer : public TViewerForm {
public:
    explicit RecordingViewer(viewer::CommandRoad& road) : TViewerForm(road) {}
    void PixelArithmetics(int operation, int kind, float value, const std::string& image, float scale,
                          float offset) override {
        // The image name stands in brackets so that an empty one is visible as "[]". The numbers
        // come out with a decimal point even while a test has the comma as its decimal sign.
        calls.push_back(ubrix::FormatC("%d %d %f [%s] %f %f", operation, kind, double(value), image.c_str(),
                                       double(scale), double(offset)));
    }
    std::vector<std::string> calls;
};

class PixelArithmeticFormTest : public ::testing::Test {
protected:
    // The folder member is constructed before this body runs, and the variable has to be set
    // before the application settings are created.
    PixelArithmeticFormTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
    }
    ~PixelArithmeticFormTest() override {
        // Runners installed by the tests may refer to local variables of the test body, which are
        // gone by now, so the runner is dropped first.
        SetImageMenuDialogRunner({});
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

}  // namespace

TEST_F(PixelArithmeticFormTest, TheNameFieldSwitchesTheOperandAndShowsItsColours) {
    dialogs::PixelArithmeticModel model(nullptr);
    testing_support::LoneRoad road;
    TPixelArithmeticForm form(model, road.Road(), nullptr);
    EXPECT_EQ(form.windowTitle(), "Pixel Arithmetics");
    EXPECT_EQ(form.OperationsListBox->count(), 8);
    EXPECT_EQ(form.OperationsListBox->item(2)->text(), "substract");
    EXPECT_TRUE(form.ScalarRadioButton->isChecked());
    // Sigma starts enabled although the scalar is checked: choosing another operand is what
    // adjusts the fields, and that has not happened yet.
    EXPECT_TRUE(form.Sigma->isEnabled());
    EXPECT_FALSE(form.BrowseButton->isEnabled());
    EXPECT_EQ(form.NormalizationScale->text(), "1.0");
    // Kept as the reference for the later checks that the name field returns to its original look.
    const QPalette normal = form.ImageName->palette();

    Focus(form.ImageName, QEvent::FocusIn);
    EXPECT_TRUE(form.ImageRadioButton->isChecked());
    EXPECT_FALSE(form.Scalar->isEnabled());
    EXPECT_FALSE(form.Sigma->isEnabled());
    EXPECT_TRUE(form.BrowseButton->isEnabled());
    // While the name is being edited only the text turns red; the background must stay as it was.
    EXPECT_EQ(form.ImageName->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(form.ImageName->palette().color(QPalette::Base), normal.color(QPalette::Base));
    QTest::keyClicks(form.ImageName, QString::fromStdString(dir.file("none.tif")));
    Focus(form.ImageName, QEvent::FocusOut);
    // Leaving the field with the name of a file that does not exist reverses the look to white on
    // red.
    EXPECT_EQ(form.ImageName->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(form.ImageName->palette().color(QPalette::Base), QColor(Qt::red));
    form.ImageName->clear();
    Focus(form.ImageName, QEvent::FocusOut);
    // An empty name is not marked as an error on leaving.
    EXPECT_EQ(form.ImageName->palette(), normal);

    // The file has to exist, because a browsed name goes through the same check; otherwise the
    // field would turn red here.
    testing_support::WriteFile(dir.file("second.tif"), "x");
    dialogs.file_answers = {{dir.file("second.tif")}};
    form.BrowseButton->click();
    EXPECT_EQ(form.ImageName->text().toStdString(), dir.file("second.tif"));
    EXPECT_EQ(form.ImageName->palette(), normal);
    EXPECT_EQ(model.ImageName, dir.file("second.tif"));

    form.RndRadioButton->setChecked(true);  // by code: its rule runs
    EXPECT_TRUE(form.Sigma->isEnabled());
    EXPECT_FALSE(form.ImageName->isEnabled());

    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // Escape hides the form without confirming, whatever was changed before.
    EXPECT_FALSE(model.confirmed());
}

// The introduction is text to read: enabled, so not drawn in the disabled
// grey, yet neither editable nor a stop for the keyboard or a click.
TEST_F(PixelArithmeticFormTest, TheIntroductionIsReadOnlyTextInTheNormalColour) {
    dialogs::PixelArithmeticModel model(nullptr);
    testing_support::LoneRoad road;
    TPixelArithmeticForm form(model, road.Road(), nullptr);
    form.show();
    QPlainTextEdit& intro = *form.IntroMemo;
    EXPECT_TRUE(intro.isEnabled());
    EXPECT_TRUE(intro.isReadOnly());
    EXPECT_EQ(intro.focusPolicy(), Qt::NoFocus);
    // The click goes to the viewport, since that is the part of a scrolling text widget that
    // receives the mouse.
    QTest::mouseClick(intro.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(QApplication::focusWidget(), &intro);
    const QString before = intro.toPlainText();
    // The key is sent directly to the widget, so this tests the read-only state itself and not
    // just the missing focus.
    QTest::keyClicks(&intro, QStringLiteral("x"));
    EXPECT_EQ(intro.toPlainText(), before);

    // As drawn: the ink farthest from the background is the normal text colour.
    const QImage shown = intro.viewport()->grab().toImage();
    const QColor text = intro.palette().color(QPalette::Active, QPalette::Text);
    const QColor base = intro.palette().color(QPalette::Active, QPalette::Base);
    // The sum of the differences in red, green and blue, so black against white gives 3 times 255,
    // or 765.
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Starting from the background means a distance of 0, so the first differing pixel replaces
    // it. A memo drawn without text would leave the background colour here.
    QColor ink = base;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (const QColor c = shown.pixelColor(x, y); distance(c, base) > distance(ink, base)) ink = c;
    // Smoothed letter edges are blends lying between text and background, so the farthest pixel is
    // the one to compare.
    EXPECT_EQ(ink.name().toStdString(), text.name().toStdString());
    // If the normal and disabled colours were equal, the comparison above would prove nothing.
    EXPECT_NE(text, intro.palette().color(QPalette::Disabled, QPalette::Text));
}

TEST_F(PixelArithmeticFormTest, TheMenuItemRunsTheLineTheDialogBuilds) {
    testing_support::LoneRoad road;
    // Built on the road declared above, so it is deleted at the end of the test, before the road
    // goes out of scope.
    auto* viewer = new RecordingViewer(road.Road());
    road.RunOn(viewer);
    // The menu item is checked as enabled only after the viewer has an image and has been told
    // about it.
    viewer->image.resize(4, 3);
    viewer->OnImageReplaced();
    EXPECT_TRUE(viewer->PixelArithmeticsMenuItem->isEnabled());

    testing_support::LocaleCase comma(',');
    const std::string image = dir.file("a,b c.tif");
    testing_support::WriteFile(image, "x");
    const struct {
        const char* name;
        // A plain function pointer, which only lambdas without captures convert to; that is why
        // the image path arrives as a parameter.
        void (*answer)(TPixelArithmeticForm&, const std::string& image);
        std::vector<std::string> calls;
    } cases[] = {
        {"cancel",
         [](TPixelArithmeticForm& f, const std::string&) {
             f.OperationsListBox->setCurrentRow(1);
             f.CancelButton->click();
         },
         {}},
        {"scalar",
         [](TPixelArithmeticForm& f, const std::string&) {
             f.OperationsListBox->setCurrentRow(1);
             // Typed with a comma, the number reaches the viewer as 2.500000; the empty brackets
             // in the expected call show that no image was named.
             f.Scalar->EnterText("2,5");
             f.OkButton->click();
         },
         {"1 0 2.500000 [] 1.000000 0.000000"}},
        {"image",
         [](TPixelArithmeticForm& f, const std::string& name) {
             f.OperationsListBox->setCurrentRow(3);
             f.ImageRadioButton->setChecked(true);
             f.ImageName->setText(QString::fromStdString(name));
             // The scale "0,5" arrives as 0.500000. The scalar plays no part with an image operand
             // and is passed as 0.
             f.NormalizationScale->EnterText("0,5");
             f.OkButton->click();
         },
         {"3 1 0.000000 [" + image + "] 0.500000 0.000000"}},
    };
    for (const auto& c : cases) {
        viewer->calls.clear();
        int runs = 0;
        SetImageMenuDialogRunner([&](QDialog& d) {
            ++runs;
            // The cast to a reference throws if the menu opens a dialog of another type.
            c.answer(dynamic_cast<TPixelArithmeticForm&>(d), image);
        });
        viewer->PixelArithmeticsMenuItem->trigger();
        // Exactly one dialog per click, also when it is cancelled.
        EXPECT_EQ(runs, 1) << c.name;
        EXPECT_EQ(viewer->calls, c.calls) << c.name;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    delete viewer;
}

TEST_F(PixelArithmeticFormTest, TheMenuItemCombinesTheViewedImageEndToEnd) {
    std::optional<testing_support::ProgramWindows> windows;
    windows.emplace();
    windows->Main().ClearImage();
    windows->Main().image.resize(4, 3);
    // A uniform image makes the expected sums easy to follow: all twelve pixels start at 1000.
    windows->Main().image.data.fill(1000);
    windows->Main().OnImageReplaced();
    testing_support::LocaleCase comma(',');
    const std::string second = dir.file("ones, 4x3.ascii");
    // The first line gives width and height, followed by three rows of four values. The comma and
    // the space in the file name must survive the trip through the command line.
    testing_support::WriteFile(second, "4 3\n1 1 1 1\n2 2 2 2\n3 3 3 3\n");
    SetImageMenuDialogRunner([](QDialog& d) {
        auto& f = dynamic_cast<TPixelArithmeticForm&>(d);
        f.OperationsListBox->setCurrentRow(1);
        f.Scalar->EnterText("2,5");
        f.OkButton->click();
    });
    windows->Main().PixelArithmeticsMenuItem->trigger();
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    for (unsigned short v : windows->Main().image.data) EXPECT_EQ(v, 1003) << "1000 + 2.5, rounded half up";

    SetImageMenuDialogRunner([&](QDialog& d) {
        auto& f = dynamic_cast<TPixelArithmeticForm&>(d);
        f.OperationsListBox->setCurrentRow(1);
        f.ImageRadioButton->setChecked(true);
        f.ImageName->setText(QString::fromStdString(second));
        f.OkButton->click();
    });
    windows->Main().PixelArithmeticsMenuItem->trigger();
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    // The second run works on the result of the first: 1003 plus the 1 in the top row.
    EXPECT_EQ(windows->Main().image.data[0], 1004);
    // Index 11 is the last pixel of the 4 by 3 image: 1003 plus the 3 in the bottom row.
    EXPECT_EQ(windows->Main().image.data[11], 1006);
}
