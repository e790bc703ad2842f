// The statistics window in the whole program offscreen: the tool shows it
// with a default window, the statistics_win word reaches it, typed corners
// issue the word, the mouse side redraws the window in exclusive-or during a
// drag, and its BasicSR editor hands its value to the pixel size window, which
// issues set_basicspatialresolution.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "controls/visual_float.h"
#include "foundation/exceptions.h"
#include "platform/application_state.h"
#include "services/registrator.h"
#include "support/file_size_limit.h"
#include "support/program_case.h"
#include "support/recording_canvas.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/console/text_console_form.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/overlay_drawing.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/program.h"


namespace {

class StatisticsInProgram : public testing_support::ProgramCase {
protected:
    StatisticsInProgram() {
        TViewerForm& v = Main();
        v.image.resize(300, 200);
        for (std::size_t i = 0; i < v.image.data.size(); ++i) v.image.data[i] = static_cast<unsigned short>(i % 997);
        v.OnImageReplaced();
    }
};

TEST_F(StatisticsInProgram, TheToolShowsTheWindowWithADefaultWindowNotLogged) {
    ASSERT_TRUE(Main().StatisticsMouseModeMenuItem->isEnabled());
    ASSERT_TRUE(Main().StatisticsToolButton->isEnabled());
    // An image large enough for the centre of the view to lie inside it.
    TViewerForm& v = Main();
    v.image.resize(3000, 3000);
    for (std::size_t i = 0; i < v.image.data.size(); ++i) v.image.data[i] = static_cast<unsigned short>(i % 997);
    v.OnImageReplaced();
    v.display->offset_x = 700;  // the view's centre well inside the image
    v.display->offset_y = 600;
    Main().StatisticsMouseModeMenuItem->trigger();
    ASSERT_EQ(Main().mouse_mode, viewer::MouseMode::Statistics);
    ASSERT_TRUE(Windows().statistics->isVisible());
    EXPECT_EQ(Windows().statistics->windowTitle(), "Statistics in window");
    const GlimmetModel& g = *v.display;
    const int x0 = int((g.ControlWidth() / 2 + g.offset_x) / g.zoom - 10);
    const int y0 = int((g.ControlHeight() / 2 + g.offset_y) / g.zoom - 27);
    EXPECT_EQ(Windows().statistics->xStart->text(), QString::number(x0));
    EXPECT_EQ(Windows().statistics->yStart->text(), QString::number(y0));
    EXPECT_EQ(Windows().statistics->xSize->text(), "21");
    EXPECT_EQ(Windows().statistics->ySize->text(), "56");
    EXPECT_EQ(Windows().statistics->SamplesCount->text(), "1176");
    EXPECT_FALSE(Windows().statistics->Mean->text().isEmpty());
    // Only the tool change is logged, not the default window.
    EXPECT_EQ(LastLogged().find("statistics_win"), std::string::npos) << LastLogged();
}

// On an image smaller than the default window, the window shown is the
// image's part of it, with its results at once.
TEST_F(StatisticsInProgram, TheDefaultWindowOfASmallImageIsClampedIntoIt) {
    TViewerForm& v = Main();
    v.image.resize(32, 32);
    for (std::size_t i = 0; i < v.image.data.size(); ++i) v.image.data[i] = static_cast<unsigned short>(i);
    v.OnImageReplaced();
    GlimmetModel& g = *v.display;  // the view centred on the image's centre, (16, 16)
    g.offset_x = int(16 * g.zoom) - g.ControlWidth() / 2;
    g.offset_y = int(16 * g.zoom) - g.ControlHeight() / 2;
    Main().StatisticsMouseModeMenuItem->trigger();
    ASSERT_TRUE(Windows().statistics->isVisible());
    const TStatisticsForm& s = *Windows().statistics;
    for (const VisualEditableInt* e : {s.xStart, s.xEnd, s.yStart, s.yEnd})
        EXPECT_FALSE(e->ShowsOutOfRange()) << e->text().toStdString();
    const QString shown[] = {s.xStart->text(), s.xSize->text(), s.xEnd->text(),
                             s.yStart->text(), s.ySize->text(), s.yEnd->text()};
    EXPECT_EQ(QStringList(std::begin(shown), std::end(shown)).join(' ').toStdString(), "6 21 26 0 32 31");
    EXPECT_EQ(s.SamplesCount->text(), "672");
    EXPECT_FALSE(s.Mean->text().isEmpty());
}

TEST_F(StatisticsInProgram, TheWordAndTheEditsSetTheWindow) {
    Main().ExecuteCommand("statistics_win 10 20 14 20");
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::Statistics);
    EXPECT_EQ(Windows().statistics->SamplesCount->text(), "5");
    EXPECT_EQ(Windows().statistics->xSize->text(), "5");
    EXPECT_EQ(Windows().statistics->MeanToStd->text().isEmpty(), false);

    Type(Windows().statistics->xEnd, "19");
    EXPECT_EQ(LastLogged(), "statistics_win 10 20 19 20");
    EXPECT_EQ(Windows().statistics->SamplesCount->text(), "10");

    Main().ExecuteCommand("statistics_win 5 5 5 5");
    EXPECT_EQ(Windows().statistics->MeanToStd->text(), "NaN");
    EXPECT_EQ(Windows().statistics->UnnormSNR->text(), "NaN");
}

TEST_F(StatisticsInProgram, DuringADragTheMouseRedrawsTheWindowInXorOnTheDisplay) {
    TViewerForm& v = Main();
    Main().ExecuteCommand("statistics_win 10 20 14 20");
    // What the display's canvas receives, and what erasing the old window and
    // drawing the new one there should give.
    platform::Canvas* const screen = v.display->canvas;
    platform::RecordingCanvas expected, drawn;
    v.display->canvas = &expected;
    for (const measurement::StatisticsWindow& w : {measurement::StatisticsWindow{10, 20, 14, 20},
                                                   measurement::StatisticsWindow{10, 20, 30, 40}})
        overlays::DrawOsd(w, v.display, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
    v.display->canvas = &drawn;
    v.drag_state = viewer::DragState::Move;  // a region drag shows the dragged region in exclusive-or
    Windows().statistics->SetWindow(10, 20, 30, 40);
    v.drag_state = viewer::DragState::None;
    Windows().statistics->SetWindow(10, 20, 31, 41);  // outside a drag the display is repainted instead
    v.display->canvas = screen;
    ASSERT_FALSE(drawn.shapes.empty());
    EXPECT_EQ(drawn.Outline(), expected.Outline());
    EXPECT_EQ(Windows().statistics->SamplesCount->text(), "484");  // 22 x 22
}

TEST_F(StatisticsInProgram, BasicSRIssuesTheWordThroughThePixelSizeWindow) {
    Main().ExecuteCommand("statistics_win 0 0 19 54");
    Type(Windows().statistics->BasicSR, "0.1");
    EXPECT_NE(LastLogged().find("set_basicspatialresolution"), std::string::npos) << LastLogged();
    EXPECT_EQ(Windows().pixel_size->BasicSR->text(), Windows().statistics->BasicSR->text());
    EXPECT_FALSE(Windows().statistics->SNR->text().isEmpty());
    EXPECT_NE(Windows().statistics->SNR->text(), "NaN");
}

TEST_F(StatisticsInProgram, RecordIsEnabledWithAnOpenFileAndResultsAndAppendsARow) {
    EXPECT_FALSE(Windows().statistics->RecordButton->isEnabled());
    Main().ExecuteCommand("statistics_win 10 20 14 20");
    const std::string file = dir.file("export.txt");
    dialogs.file_answers.push_back({dir.file("export"), -1});
    Windows().statistics->SelectFileButton->click();
    EXPECT_EQ(Windows().statistics->ExportfileName->text().toStdString(), file);
    ASSERT_TRUE(Windows().statistics->RecordButton->isEnabled());
    Windows().statistics->RecordButton->click();
    std::ifstream in(file);
    std::string line, last_row;
    while (std::getline(in, line))
        if (line.find('\t') != std::string::npos) last_row = line;
    EXPECT_EQ(last_row.rfind("10\t20\t5\t1\t", 0), 0u) << last_row;

    Main().ExecuteCommand("statistics_win 10 20 14 5000");  // no results: the session ends
    EXPECT_TRUE(Windows().statistics->SamplesCount->text().isEmpty());
    EXPECT_FALSE(Windows().statistics->RecordButton->isEnabled());
    Main().ExecuteCommand("statistics_win 10 20 14 20");
    EXPECT_FALSE(Windows().statistics->RecordButton->isEnabled());  // until a file is chosen again
}


// The main window's close ends the export session while a failure can still
// be shown: its end line is in the file before the program ends, and an end
// line the disk refuses (a file-size limit here, the signal ignored as the
// program ignores it) is the one box, shown then and not at the windows'
// deletion.
TEST_F(StatisticsInProgram, TheMainWindowsCloseEndsTheExportAndShowsItsFailure) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "end line refused" : "end line written");
        platform::SetApplicationTerminated(false);
        MakeProgram();
        Main().image.resize(30, 30);
        Main().OnImageReplaced();
        Main().ExecuteCommand("statistics_win 1 2 5 2");
        const std::string file = dir.file(fails ? "refused.txt" : "written.txt");
        dialogs.file_answers.push_back({file, -1});
        Windows().statistics->SelectFileButton->click();
        ASSERT_TRUE(Windows().statistics->RecordButton->isEnabled());
        Windows().statistics->RecordButton->click();
        const std::string before = testing_support::ReadFile(file);
        dialogs.boxes.clear();
        {
            std::optional<testing_support::FileSizeLimit> limit;
            if (fails) limit.emplace(before.size());
            Main().show();
            EXPECT_TRUE(Main().close());
        }
        EXPECT_EQ(testing_support::ReadFile(file), fails ? before : before + "\n\\\\end of session\n");
        // Beside the question about the viewed image's changes.
        const auto failures = std::count_if(dialogs.boxes.begin(), dialogs.boxes.end(), [](const auto& box) {
            return box.text.find(ubrix::io_error_message) != std::string::npos;
        });
        EXPECT_EQ(failures, fails ? 1 : 0);
        EXPECT_FALSE(Windows().statistics->RecordButton->isEnabled());
        const std::size_t boxes = dialogs.boxes.size();
        EndProgram();
        EXPECT_EQ(dialogs.boxes.size(), boxes);
    }
    platform::SetApplicationTerminated(false);
}

TEST_F(StatisticsInProgram, EveryTextCanBeReadWithResultsShown) {
    Main().ExecuteCommand("activate_roi 0");
    Main().ExecuteCommand("statistics_win 10 10 100 80");
    ASSERT_TRUE(Windows().statistics->isVisible());
    EXPECT_THAT(testing_support::LegibilityProblems(*Windows().statistics), ::testing::IsEmpty());
}

}  // namespace
