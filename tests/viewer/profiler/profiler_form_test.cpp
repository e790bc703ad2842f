// The profiler window in the whole program, offscreen: a profile laid by
// command shows its values and readouts, the window follows activate_roi, the
// calibrator sets the pixel size from the markers, and the placement is kept
// relative to the main window's lower right corner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "controls/visual_float.h"
#include "measurement/roi.h"
#include "platform/application_state.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/profiler/profiler_plot_box.h"
#include "viewer/program.h"

using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// Each test starts and ends a complete program. The temporary directory and the recording dialogs
// are members, so they exist before the constructor body runs and are destroyed after the
// destructor body.
class ProfilerForm_ : public ::testing::Test, protected testing_support::WithProgram {
protected:
    ProfilerForm_() {
        // The path has to be in the environment before the registrator is created, so that
        // settings land in the temporary directory. The final 1 overwrites a value already set.
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
        StartProgram({});
        // A 200 x 20 image whose pixel (x, y) is 10 x.
        ip::RasterImage<unsigned short>& image = Main().image;
        image.resize(200, 20);
        // All rows are alike, so a horizontal profile reads 10 x at column x whatever its row. The
        // largest value is 1990.
        for (std::uint32_t y = 0; y < 20; ++y)
            for (std::uint32_t x = 0; x < 200; ++x) image.data[std::size_t(y) * 200 + x] = std::uint16_t(10 * x);
    }
    ~ProfilerForm_() override {
        // Undone in reverse order of the set-up. The terminated flag belongs to the process rather
        // than to this object, so it is cleared for the next test that starts a program.
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
        platform::SetApplicationTerminated(false);
    }
    void Run(const std::string& line) { Main().ExecuteCommand(line); }
    TempDir dir;
    RecordingDialogs dialogs;
};

TEST_F(ProfilerForm_, AProfileByCommandShowsItsValuesAndFollowsTheActiveRegion) {
    TProfilerForm& p = *Windows().profiler;
    EXPECT_TRUE(Main().ProfilerMouseModeMenuItem->isEnabled());
    EXPECT_TRUE(Main().ProfilerToolButton->isEnabled());
    Run("activate_roi 0");
    Run("profile_startend 10 5 109 5");
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::Profiler);
    EXPECT_TRUE(p.isVisible());
    // Both ends count: 109 - 10 + 1 = 100 samples.
    EXPECT_EQ(p.Model().values.size(), 100u);
    EXPECT_EQ(p.StartX->text().toStdString(), "10");
    EXPECT_EQ(p.EndX->text().toStdString(), "109");
    // The line's ends hold the extremes, 10 * 10 = 100 and 10 * 109 = 1090. The smaller number is
    // shown with a decimal, the larger without.
    EXPECT_EQ(p.Min->text().toStdString(), "100.0");
    EXPECT_EQ(p.Max->text().toStdString(), "1090");
    EXPECT_TRUE(p.OSDCheckBox->isChecked());
    EXPECT_FALSE(p.SaveProfileButton->isEnabled());
    EXPECT_FALSE(p.PrintProfileButton->isVisible());

    Run("profile_markers 10 30");
    // The markers stand at 10 and 30, so the distance is 20. No pixel size has been set, which is
    // why the region list gives it in pixels.
    EXPECT_EQ(p.DeltaX->text().toStdString(), "20.0");
    EXPECT_EQ(Windows().roi_list->Model().GetRoiValue(0), "20pix");
    EXPECT_TRUE(Windows().roi_list->DatasetModified());

    // Onto a region of no kind and back.
    Run("add_roi");
    Run("activate_roi 1");
    // Nothing of region 0 may linger: the samples, the fields and the readouts are all emptied.
    EXPECT_EQ(p.Model().values.size(), 0u);
    EXPECT_EQ(p.StartX->text().toStdString(), "");
    EXPECT_EQ(p.Max->text().toStdString(), "");
    // No marker command is repeated here, so the 20.0 below shows that the markers are kept with
    // the region and not in the window.
    Run("activate_roi 0");
    EXPECT_EQ(p.Model().values.size(), 100u);
    EXPECT_EQ(p.StartX->text().toStdString(), "10");
    EXPECT_EQ(p.DeltaX->text().toStdString(), "20.0");

    // A region's switch reaches the window's box; the box's interlock turns
    // the OSD off, which the region still has on: that is a command of its own.
    Windows().console->model.Clear();
    // The exact list of lines compared below needs each command as an entry of its own.
    Windows().console->model.SetGroupSequences(false);
    Run("profile_fourier on");
    EXPECT_TRUE(p.FTCheckBox->isChecked());
    EXPECT_FALSE(p.OSDCheckBox->isChecked());
    // A real transform of 100 samples has 100 / 2 + 1 = 51 distinct frequencies, from zero up to
    // the highest.
    EXPECT_EQ(p.Model().values.size(), 51u);
    const auto& lines = Windows().console->model.Lines();
    // The typed line keeps its "on", while the line the window issues itself says "false".
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{"profile_fourier on", "profile_osd false"}));
}

TEST_F(ProfilerForm_, TheCalibratorSetsThePixelSizeFromTheMarkers) {
    Run("activate_roi 0");
    Run("profile_startend 10 5 109 5");
    Run("profile_markers 10 30");
    TPixelsizeCalibratorForm& c = *Windows().calibrator;
    c.show();
    // While the calibrator is visible it owns the pixel size, so the controls that could disturb
    // the calibration are locked.
    EXPECT_FALSE(Windows().pixel_size->PixelSize->isEnabled());
    EXPECT_FALSE(Windows().profiler->FTCheckBox->isEnabled());
    EXPECT_FALSE(Windows().profiler->CalibratePixelSizeButton->isEnabled());
    // The markers are 20 pixels apart and the intended size is 1 mm, so a pixel becomes 1 / 20 =
    // 0.05 mm.
    c.IntendedSize->EnterText(QStringLiteral("1"));
    EXPECT_FLOAT_EQ(Main().GetPixelSize(), 0.05f);
    // Moving a marker recalibrates at once, before the readouts take the size.
    Run("profile_markers 10 50");
    // Now 40 pixels make up the same 1 mm, so the size is 1 / 40 = 0.025.
    EXPECT_FLOAT_EQ(Main().GetPixelSize(), 0.025f);
    // 40 * 0.025 = 1 mm. Had the readout been computed with the earlier 0.05, it would say 2, so
    // this checks the order of the two steps.
    EXPECT_FLOAT_EQ(Windows().profiler->Model().Reading(profiler::Readout::DeltaX).value, 1.0f);
    EXPECT_EQ(Windows().roi_list->Model().GetRoiValue(0), "1mm");
    // Hiding the profiler closes the calibrator, which gives the controls back.
    Windows().profiler->hide();
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(Windows().pixel_size->PixelSize->isEnabled());
    EXPECT_TRUE(Windows().profiler->CalibratePixelSizeButton->isEnabled());
}

TEST_F(ProfilerForm_, PlacementIsKeptFromTheMainWindowsLowerRightCorner) {
    // A known, small main window gives the offsets below a fixed corner to refer to.
    Main().setGeometry(20, 20, 400, 300);
    TProfilerForm& p = *Windows().profiler;
    p.show();
    // Sizes above the least the window's layout takes in the test font.
    const QSize stored = p.minimumSize() + QSize(30, 16);
    const QRect screen = p.screen()->availableGeometry();
    // Ten pixels are left free at the right edge, and max keeps the left edge from going negative
    // on a narrow screen.
    p.setGeometry(std::max(0, screen.right() - stored.width() - 10), 120, stored.width(), stored.height());
    // Taken while the window is still visible; hiding it is what writes the placement.
    const QRect shown = p.frameGeometry();
    p.hide();
    int top = 0, left = 0, height = 0, width = 0;
    // A missing key ends the test here. The other three start at 0 and are checked by the
    // comparisons that follow.
    ASSERT_TRUE(AppRegistrator->FetchInt("profiler_panel_top", &top));
    AppRegistrator->FetchInt("profiler_panel_left", &left);
    AppRegistrator->FetchInt("profiler_panel_height", &height);
    AppRegistrator->FetchInt("profiler_panel_width", &width);
    const QRect main = Main().frameGeometry();
    // top + height is used and not QRect::bottom(), which for historical reasons is one pixel
    // less. An offset is negative when the profiler lies above or left of the corner.
    EXPECT_EQ(top, shown.top() - (main.top() + main.height()));
    EXPECT_EQ(left, shown.left() - (main.left() + main.width()));
    // Position is kept from the outer frame, but size from the client area, the same size that
    // setGeometry was given.
    EXPECT_EQ(width, stored.width());
    EXPECT_EQ(height, stored.height());
    // Moved and shrunk while hidden, so show() must bring the stored placement back. The shrunken
    // size is still the minimum plus 10 by 6, so the layout doesn't clamp it.
    p.move(0, 0);
    p.resize(stored - QSize(20, 10));
    p.show();
    EXPECT_EQ(p.frameGeometry().topLeft(), shown.topLeft());
    EXPECT_EQ(p.size(), stored);
}

TEST_F(ProfilerForm_, ARealBoxClickRunsTheModelsHandlerAndAFailureIsShown) {
    Run("activate_roi 0");
    Run("profile_startend 10 5 109 5");
    // The OSD box's handler is the controls'; the toggle reaches the model.
    Windows().profiler->OSDCheckBox->setChecked(false);
    EXPECT_FALSE(Windows().profiler->Model().Checked(profiler::ProfilerBox::OSD));
    // A recomputation that fails is reported once and empties the window.
    Windows().roi_list->Model().Region(0)->profile.marks_automation = 9;
    // Earlier boxes are dropped so that the count below belongs to the recalculation alone. The
    // bad value was written straight into the region, past the window, so the recalculation has to
    // be asked for.
    dialogs.boxes.clear();
    Windows().profiler->Recalculate();
    // Asserted, not expected, because the next line indexes the first box.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Fail to sync profile data to image data due to some error(s).");
    EXPECT_EQ(Windows().profiler->StartX->text().toStdString(), "");
}

// One bad entry empties the samples and blanks the smoothing field as well, so a single correction
// isn't enough to get the profile back.
TEST_F(ProfilerForm_, TheProfileComesBackWhenTheFieldsAreRetypedAfterABadWidth) {
    Run("activate_roi 0");
    Run("profile_startend 10 5 109 5");
    TProfilerForm& p = *Windows().profiler;
    const profiler::ProfilerModel& m = p.Model();
    // A copy is needed, since m refers to the live model whose values are emptied and refilled
    // below.
    const std::vector<float> before(m.values.begin(), m.values.end());
    ASSERT_EQ(before.size(), 100u);
    const std::string max_before = p.Max->text().toStdString();
    dialogs.boxes.clear();
    p.ProfileWidth->EnterText(QStringLiteral("abc"));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(m.values.empty());
    EXPECT_EQ(p.ProfileSmooth->text().toStdString(), "");
    EXPECT_EQ(p.Max->text().toStdString(), "");
    // The width is valid again but the smoothing field is still blank, so no profile is computed
    // yet. Entering the smoothing value completes the set.
    p.ProfileWidth->EnterText(QStringLiteral("1"));
    EXPECT_TRUE(m.values.empty());
    p.ProfileSmooth->EnterText(QStringLiteral("1"));
    // Compared without tolerance: the same image, line, width and smoothing must give exactly the
    // same floats.
    EXPECT_EQ(std::vector<float>(m.values.begin(), m.values.end()), before);
    EXPECT_EQ(p.Max->text().toStdString(), max_before);
}

TEST_F(ProfilerForm_, RealClicksOnABoxAndOnThePlotLogTheirLines) {
    Windows().console->model.SetGroupSequences(false);
    Run("activate_roi 0");
    Run("profile_startend 10 5 109 5");
    // Integration is switched on first so that the click on the derivative has something to switch
    // off.
    Run("profile_integration true");
    TProfilerForm& p = *Windows().profiler;
    ASSERT_TRUE(p.IntegrationCheckBox->isChecked());
    // Returns the console lines added after the first "from" ones. The count must be taken before
    // the action, and the console must not be cleared in between.
    const auto since = [this](std::size_t from) {
        const auto& lines = Windows().console->model.Lines();
        return std::vector<std::string>(lines.begin() + std::ptrdiff_t(from), lines.end());
    };
    std::size_t before = Windows().console->model.Lines().size();
    QTest::mouseClick(p.DerivativeCheckBox, Qt::LeftButton);
    // One click gives two lines, and the box that has to give way is logged before the one that
    // was clicked.
    EXPECT_EQ(since(before), (std::vector<std::string>{"profile_integration false", "profile_derivative true"}));
    EXPECT_FALSE(p.IntegrationCheckBox->isChecked());
    Run("profile_derivative false");

    // The plot: painted once, it follows the mouse and places a marker.
    p.resize(620, 430);
    ProfilerPlotBox* box = p.ProfilePlotPaintBox;
    // grab() renders the widget at once, with no wait for the event loop. The pixel position below
    // depends on plot_left and x_step, which is why x_step is checked to be positive before use.
    box->grab();
    profiler::ProfilerModel& m = p.Model();
    ASSERT_GT(m.x_step, 0);
    const int y = box->height() / 2;
    // Adding 0.5 before the cast rounds to the nearest pixel: with a step of 5.33, sample 20 lies
    // 106.6 pixels in and becomes 107.
    const int x = m.plot_left + int(20 * m.x_step + 0.5f);
    // A move with no button held is a hover, not a drag. sendEvent delivers it before returning,
    // so the cursor can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), box->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    // The cursor counts samples from the start of the profile, so 20 here corresponds to image
    // column 10 + 20 = 30.
    EXPECT_EQ(m.cursor, 20);
    EXPECT_TRUE(m.Reading(profiler::Readout::CursorX).shown);
    before = Windows().console->model.Lines().size();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    // Press and release together log a single line. The first marker takes the clicked sample, and
    // -1.000 stands for the second, which has not been placed.
    EXPECT_EQ(since(before), std::vector<std::string>{"profile_markers 20.000 -1.000"});
    // The release has ended the drag, and the pointer still rests on the new marker, so the shape
    // is the one for moving it sideways.
    EXPECT_EQ(m.drag_mode, 0);
    EXPECT_EQ(box->cursor().shape(), Qt::SplitHCursor);
}

TEST_F(ProfilerForm_, ALongOperationLocksTheRegionListButNotTheProfiler) {
    // The lock is switched directly, without running a long operation. It disables the region
    // list's window as a whole.
    Main().AllowImageOperations(false);
    EXPECT_FALSE(Windows().roi_list->isEnabled());
    EXPECT_TRUE(Windows().profiler->isEnabled());
    // Lifting the lock must also give the list back, not just leave the profiler alone.
    Main().AllowImageOperations(true);
    EXPECT_TRUE(Windows().roi_list->isEnabled());
}


TEST_F(ProfilerForm_, EveryTextOfTheProfilerAndItsCalibrationWindowsCanBeRead) {
    Run("activate_roi 0");
    Run("profile_startend 10 5 109 5");
    // Markers are placed so that the distance readout has text to check too.
    Run("profile_markers 10 30");
    TProfilerForm& p = *Windows().profiler;
    ASSERT_TRUE(p.isVisible());
    // The matcher prints the container when it isn't empty, so a failure names the problems found.
    EXPECT_THAT(testing_support::LegibilityProblems(p), ::testing::IsEmpty());
    // Every mode of the automation fits its box, not only the one shown.
    p.AutomationComboBox->setCurrentIndex(p.AutomationComboBox->count() - 1);
    EXPECT_THAT(testing_support::LegibilityProblems(p), ::testing::IsEmpty());
    p.AutomationComboBox->setCurrentIndex(0);

    // A real click on the button is used, as it has to open both calibration windows; each must be
    // visible before its texts are checked.
    QTest::mouseClick(p.CalibratePixelSizeButton, Qt::LeftButton);
    ASSERT_TRUE(Windows().calibrator->isVisible());
    ASSERT_TRUE(Windows().pixel_size->isVisible());
    EXPECT_THAT(testing_support::LegibilityProblems(*Windows().calibrator), ::testing::IsEmpty());
    EXPECT_THAT(testing_support::LegibilityProblems(*Windows().pixel_size), ::testing::IsEmpty());
    // The instruction is shown whole, not in a box that scrolls.
    EXPECT_EQ(Windows().calibrator->Instruction->text().toStdString(), profiler::kCalibratorInstruction);
}

}  // namespace
