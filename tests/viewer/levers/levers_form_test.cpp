// The levers window on the main window and the real interpreter: command
// lines re-enter through the window's controls, the switches follow every
// way they can be set, and a track-bar move runs and logs its command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/console/text_console_form.h"
#include "viewer/display/glimmet.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

// Members are built after the base class but before the constructor body, and they outlive the
// destructor body. So the temporary directory and the recording dialogs exist from before
// MakeProgram until after EndProgram.
class LeversFormTest : public ::testing::Test, protected testing_support::WithProgram {
protected:
    // The settings path goes into the environment before the registrator is created, and the
    // registrator exists before the program whose levers read their settings from it. The image
    // comes last: its pixels are filled, then displayed, and then ImageChanged makes the levers
    // take it up.
    LeversFormTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
        MakeProgram();
        Windows().console->model.SetRepresentationCommands(true);
        Windows().console->model.SetGroupSequences(false);
        Windows().levers->resize(600, 320);
        Windows().levers->show();
        QApplication::processEvents();
        Main().resize(400, 300);
        Main().image.resize(64, 48);
        for (std::uint32_t i = 0; i < Main().image.data.size(); ++i)
            Main().image.data[i] = static_cast<unsigned short>(1000 + 10 * (i % 100));
        Main().DisplayImageAtZoom(1.0f);
        Windows().levers->ImageChanged();
    }
    // Undoes the constructor in reverse: the program ends while the registrator still exists, and
    // the variable is unset last.
    ~LeversFormTest() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    std::string LastLogged() const {
        const auto& lines = Windows().console->model.Lines();
        return lines.empty() ? std::string() : lines.back();
    }
    bool Logged(const std::string& line) const {
        const auto& lines = Windows().console->model.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The variable starts as false, so a true result proves that a stored true was fetched.
    static bool StoredBool(const char* name) {
        bool v = false;
        AppRegistrator->FetchBool(name, &v);
        return v;
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(LeversFormTest, TheControlsStartFromTheStoredSettings) {
    // Nothing stored: the log scale is on by default, the keep area 99.
    EXPECT_TRUE(Windows().levers->LogYScaleCheckBox->isChecked());
    EXPECT_FALSE(Windows().levers->NegativeCheckBox->isChecked());
    EXPECT_EQ(Windows().levers->KeepArea->text().toStdString(), "99.0");
    EXPECT_EQ(Windows().levers->GammaTrackBar->value(), 128);
    EXPECT_EQ(Windows().levers->WhitePointTrackBar->value(), 65535);
    AppRegistrator->StoreBool("levers_log_histogram", false);
    AppRegistrator->StoreBool("levers_display_negative", true);
    AppRegistrator->StoreFloat("levers_keep_area", 95.5f);
    // The fixture's window was built before these stores, so a second one is needed to see them
    // read at start. 95.5 % comes back as the fraction 0.955.
    TLeversForm second(Road(), &Main());
    EXPECT_FALSE(second.LogYScaleCheckBox->isChecked());
    EXPECT_TRUE(second.NegativeCheckBox->isChecked());
    EXPECT_FLOAT_EQ(second.Model().KeepFraction(), 0.955f);
}

TEST_F(LeversFormTest, OffGridGammaIsReissuedThroughTheTrackBar) {
    Main().ExecuteCommand("set_gamma 1.5");
    // 1.5 falls between two track-bar positions. It rounds to 165, which stands for 1.492, so the
    // bar issues its own command with 1.49, and the display, the edit and the end of the log all
    // settle on that.
    EXPECT_EQ(Windows().levers->GammaTrackBar->value(), 165);
    EXPECT_FLOAT_EQ(Main().display->gamma, 1.49f);
    EXPECT_EQ(Windows().levers->Gamma->text().toStdString(), "1.49");
    EXPECT_TRUE(Logged("set_gamma 1.5"));
    EXPECT_EQ(LastLogged(), "set_gamma 1.49");
}

TEST_F(LeversFormTest, SwitchesFollowTheCommandTheViewMenuAndTheDataset) {
    // The typed line sets the box, whose handler runs the command again in its own spelling, so
    // the log ends with "true" and not with "on".
    Main().ExecuteCommand("set_negative_representation on");
    EXPECT_TRUE(Windows().levers->NegativeCheckBox->isChecked());
    EXPECT_TRUE(Main().display->negative);
    EXPECT_TRUE(Main().NegativeMenuItem->isChecked());
    EXPECT_EQ(LastLogged(), "set_negative_representation true");
    EXPECT_TRUE(StoredBool("levers_display_negative"));

    // The View menu sets the box to the opposite of its state.
    QCheckBox* latitude = Windows().levers->LatitudeWarningCheckBox;
    latitude->setChecked(!latitude->isChecked());
    EXPECT_TRUE(Main().display->latitude_warning);
    EXPECT_TRUE(Main().LatitudeWarningMenuItem->isChecked());
    EXPECT_EQ(LastLogged(), "set_latitude_warning true");
    EXPECT_TRUE(StoredBool("levers_latitude_warning"));

    // The dataset reader sets the negative box.
    Windows().levers->NegativeCheckBox->setChecked(false);
    EXPECT_FALSE(Main().display->negative);
    EXPECT_FALSE(Main().NegativeToolButton->isChecked());
    EXPECT_FALSE(StoredBool("levers_display_negative"));

    // A click.
    QTest::mouseClick(Windows().levers->NegativeCheckBox, Qt::LeftButton);
    EXPECT_TRUE(Main().display->negative);
}

TEST_F(LeversFormTest, MovingTheBlackPointRunsItsLineAndLogsItAsTheConsoleSays) {
    Windows().levers->BlackPointTrackBar->setValue(1500);
    EXPECT_EQ(Main().display->black, 1500);
    EXPECT_EQ(Windows().levers->BlackPoint->Value, 1500);
    EXPECT_EQ(LastLogged(), "set_black_point 1500");

    Windows().console->model.SetRepresentationCommands(false);
    // The count is taken after logging is switched off and compared after the move: the command
    // must still take effect but leave no line.
    const std::size_t lines = Windows().console->model.Lines().size();
    Windows().levers->BlackPointTrackBar->setValue(1700);
    EXPECT_EQ(Main().display->black, 1700);
    EXPECT_EQ(Windows().console->model.Lines().size(), lines);  // representation commands not logged

    // With Ctrl the white point follows.
    Windows().console->model.SetRepresentationCommands(true);
    // The Ctrl state is injected, so the result does not depend on the real keyboard.
    Windows().levers->ctrl_query = [] { return true; };
    const int white = Main().display->white;
    Windows().levers->BlackPointTrackBar->setValue(1600);
    EXPECT_EQ(Main().display->black, 1600);
    // Black goes from 1700 to 1600, so white shifts by the same 100, from 65535 to 65435, and its
    // track bar follows.
    EXPECT_EQ(Main().display->white, std::min(white, 65535) - 100);
    EXPECT_EQ(Windows().levers->WhitePointTrackBar->value(), Main().display->white);
}

TEST_F(LeversFormTest, TheInfoMarkerIsXorDrawnOnThePlotAndCtrlClickRemovesIt) {
    QWidget* plot = reinterpret_cast<QWidget*>(Windows().levers->paint_box);
    ASSERT_GT(plot->width(), 20);
    Windows().levers->repaint();
    QApplication::processEvents();
    const QRgb before = Windows().levers->PlotImage().pixel(10, 0);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(10, plot->height() / 2));
    EXPECT_EQ(Windows().levers->Model().info_marker, 10);
    // XOR with this mask flips the eight red bits and leaves the others alone. Drawing the marker
    // again at the same column therefore restores the pixel, which is how it is erased.
    EXPECT_EQ(Windows().levers->PlotImage().pixel(10, 0), before ^ 0x00FF0000u);
    EXPECT_FALSE(Windows().levers->InputGv->text().isEmpty());
    // This click lands at column 30 while the marker stands at 10: with Ctrl it removes the marker
    // and does not move it.
    QTest::mouseClick(plot, Qt::LeftButton, Qt::ControlModifier, QPoint(30, plot->height() / 2));
    EXPECT_EQ(Windows().levers->Model().info_marker, -1);
    EXPECT_EQ(Windows().levers->PlotImage().pixel(10, 0), before);
    EXPECT_FALSE(Windows().levers->SetHistogramStartButton->isEnabled());
}

TEST_F(LeversFormTest, ThePlotHasOneColumnPerPixelOfItsWidth) {
    QWidget* plot = reinterpret_cast<QWidget*>(Windows().levers->paint_box);
    EXPECT_EQ(Windows().levers->Model().plot_counts.size(), std::size_t(plot->width()));
    Windows().levers->resize(Windows().levers->width() + 120,
                                        Windows().levers->height());
    // Events run first so that the new layout reaches the plot. The width is then read afresh,
    // since it changes with the window just as the counts do.
    QApplication::processEvents();
    EXPECT_EQ(Windows().levers->Model().plot_counts.size(), std::size_t(plot->width()));
}

// The arrows beside the limits, left to right: the start down and up, the end
// down and up, each by a tenth of the shown range and each moving its own limit.
TEST_F(LeversFormTest, TheStepButtonsMoveTheirHistogramLimit) {
    std::vector<QPushButton*> steps;
    for (QPushButton* b : Windows().levers->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("<") || b->text() == QStringLiteral(">")) steps.push_back(b);
    // findChildren follows the object tree and not the screen, so the buttons are sorted by x to
    // match the table below.
    std::sort(steps.begin(), steps.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    ASSERT_EQ(steps.size(), 4u);
    // 20000 to 50000 holds 30001 values, so a step is 3000: the first button gives 20000 - 3000 =
    // 17000, the last 50000 + 3000 = 53000.
    const struct {
        int start, end;
    } expected[] = {{17000, 50000}, {23000, 50000}, {20000, 47000}, {20000, 53000}};
    levers::LeversModel& model = Windows().levers->Model();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Each turn starts again from the same points and limits, so the steps do not add up.
        // Black at 30000 and white at 40000 lie inside every expected range, so neither holds a
        // limit back.
        Main().ExecuteCommand("set_black_white_gamma 30000 40000 1");
        model.histogram_start.Value = 20000;
        model.histogram_end.Value = 50000;
        model.OnHistogramScopeChange();
        QTest::mouseClick(steps[i], Qt::LeftButton);
        EXPECT_EQ(model.histogram_start.Value, expected[i].start);
        EXPECT_EQ(model.histogram_end.Value, expected[i].end);
        EXPECT_EQ(Windows().levers->HistogramStart->text().toStdString(), std::to_string(expected[i].start));
        EXPECT_EQ(Windows().levers->HistogramEnd->text().toStdString(), std::to_string(expected[i].end));
    }
}

// The remembered window shows on the display after the command, and goes with it.
TEST_F(LeversFormTest, TheOptimisationWindowIsShownOnTheDisplayUntilForgotten) {
    // Counts strongly red pixels. A grey pixel has three equal channels and cannot pass, so over a
    // grey image the count comes from the drawn window.
    const auto red_pixels = [this] {
        const QImage& screen = Main().display->ScreenImage();
        int n = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return n;
    };
    for (auto& p : Main().image.data) p = 30000;
    Main().show();
    Main().DisplayImageAtZoom(1.0f);
    QApplication::processEvents();
    ASSERT_EQ(red_pixels(), 0);
    Main().ExecuteCommand("optimize_win 5 5 30 30");
    QApplication::processEvents();
    // At zoom 1 the corners 5 and 30 span 26 pixels a side, so one full side of the outline is
    // already enough to pass 20.
    EXPECT_GT(red_pixels(), 20);
    Main().ExecuteCommand("optimize_win");
    QApplication::processEvents();
    EXPECT_EQ(red_pixels(), 0);
}

TEST_F(LeversFormTest, ThePlacementIsKeptRelativeToTheMainWindow) {
    // A window never shown while the main window is visible stores nothing.
    Main().show();
    // The fixture showed the levers before the main window was visible, so they are hidden and
    // shown again to count as shown beside it.
    Windows().levers->hide();
    Windows().levers->show();
    // right() is the last column inside the frame, so + 1 gives the first one outside, and 15 more
    // is the gap. The stored left is that gap, not the screen position.
    Windows().levers->move(Main().frameGeometry().right() + 1 + 15, Windows().levers->y());
    Windows().levers->SavePlacement(AppRegistrator);
    int left = 0;
    AppRegistrator->FetchInt("levers_panel_left", &left);
    EXPECT_EQ(left, 15);
}


TEST_F(LeversFormTest, EveryTextCanBeReadWithAnImageShown) {
    // A marker set on the plot fills the readouts below it.
    QWidget* plot = reinterpret_cast<QWidget*>(Windows().levers->paint_box);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(plot->width() / 2, plot->height() / 2));
    // Guards the check below: with empty readouts, legibility would be judged without their texts.
    EXPECT_FALSE(Windows().levers->InputGv->text().isEmpty());
    EXPECT_THAT(testing_support::LegibilityProblems(*Windows().levers), ::testing::IsEmpty());
}

}  // namespace
