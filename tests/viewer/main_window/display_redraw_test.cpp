// What the display shows once a drag, a click or an operation has ended,
// against a fresh full repaint of the same state: nothing drawn in
// exclusive-or on the way (a marker, a region, a crop or levers frame) may be
// left over. The whole program offscreen, driven by real mouse events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "platform/application_state.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/crop/crop_form.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/profiler/profiler_plot_box.h"
#include "viewer/program.h"

using testing_support::TempDir;

namespace {

class DisplayRedraw : public ::testing::Test, protected testing_support::WithProgram {
protected:
    DisplayRedraw() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
        StartProgram({});
        TViewerForm& v = Main();
        v.resize(700, 500);
        // Rows and columns of distinct greys, so a frame left over shows.
        v.image.resize(240, 160);
        for (std::uint32_t y = 0; y < 160; ++y)
            for (std::uint32_t x = 0; x < 240; ++x)
                v.image.at(x, y) = static_cast<unsigned short>(20000 + 150 * x + 90 * y);
        v.OnImageReplaced();
        v.DisplayImageAtZoom(1.0f);
        Settle();
    }
    ~DisplayRedraw() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
        platform::SetApplicationTerminated(false);
    }

    Glimmet& Display() { return *Main().display; }
    void Run(const std::string& line) { Main().ExecuteCommand(line); }
    void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The widget position of an image pixel's centre (the display maps to device pixels).
    QPoint At(int x, int y) {
        const double s = Display().DeviceScale();
        return QPoint(int((Display().image2screenX(float(x) + 0.5f)) / s),
                      int((Display().image2screenY(float(y) + 0.5f)) / s));
    }

    // A real drag over the display: press, the moves, release, with no paint
    // between them (as when the events arrive faster than the repaints).
    void DragOnDisplay(Qt::MouseButton button, QPoint from, QPoint to, int steps = 6) {
        QTest::mousePress(&Display(), button, Qt::NoModifier, from);
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = from + (to - from) * i / steps;
            QMouseEvent move(QEvent::MouseMove, p, Display().mapToGlobal(p), Qt::NoButton, button, Qt::NoModifier);
            QApplication::sendEvent(&Display(), &move);
        }
        QTest::mouseRelease(&Display(), button, Qt::NoModifier, to);
    }

    // The picture the display shows now, then the one a full repaint of the
    // same state gives; the number of pixels that differ.
    int PixelsLeftBehind(std::string* where) {
        Settle();
        const QImage shown = Display().ScreenImage().copy();
        Display().UpdateVideo();
        Settle();
        const QImage fresh = Display().ScreenImage().copy();
        if (shown.size() != fresh.size()) {
            *where = "the picture's size changed";
            return shown.width() * shown.height();
        }
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != fresh.pixel(x, y) && count++ == 0)
                    *where = "first at " + std::to_string(x) + "," + std::to_string(y);
        return count;
    }

    // The profiler with a profile of OSD markers across the image.
    void ShowProfile() {
        Main().ExecuteCommand("activate_roi 0");
        Main().ExecuteCommand("profile_startend 10 40 209 40");
        Main().ExecuteCommand("profile_markers 20 60");
        Windows().profiler->resize(620, 430);
        Windows().profiler->ProfilePlotPaintBox->grab();  // laid out and painted once
    }

    QPoint PlotPointOf(float index) {
        const profiler::ProfilerModel& m = Windows().profiler->Model();
        return QPoint(m.plot_left + int(index * m.x_step + 0.5f),
                      Windows().profiler->ProfilePlotPaintBox->height() / 2);
    }

    TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(DisplayRedraw, MarkersSetInTheProfilersPlotLeaveNothingOnTheImage) {
    const struct {
        const char* name;
        std::function<void(ProfilerPlotBox*)> act;
    } cases[] = {
        {"one left click",
         [this](ProfilerPlotBox* box) { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, PlotPointOf(120)); }},
        {"a left drag",
         [this](ProfilerPlotBox* box) {
             QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, PlotPointOf(100));
             for (float i = 101; i <= 140; i += 6) {
                 const QPoint p = PlotPointOf(i);
                 QMouseEvent move(QEvent::MouseMove, p, box->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                                  Qt::NoModifier);
                 QApplication::sendEvent(box, &move);
             }
             QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, PlotPointOf(140));
         }},
        {"a right drag shifting both",
         [this](ProfilerPlotBox* box) {
             QTest::mousePress(box, Qt::RightButton, Qt::NoModifier, PlotPointOf(50));
             const QPoint p = PlotPointOf(80);
             QMouseEvent move(QEvent::MouseMove, p, box->mapToGlobal(p), Qt::NoButton, Qt::RightButton,
                              Qt::NoModifier);
             QApplication::sendEvent(box, &move);
             QTest::mouseRelease(box, Qt::RightButton, Qt::NoModifier, p);
         }},
        {"a ctrl click removing one",
         [this](ProfilerPlotBox* box) {
             QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier, PlotPointOf(25));
         }},
    };
    ShowProfile();
    for (const auto& c : cases) {
        Run("profile_markers 20 60");
        Settle();
        const float a = Windows().profiler->Model().Roi()->profile.mark_a,
                    b = Windows().profiler->Model().Roi()->profile.mark_b;
        // Each action paints once between its events, as a slow display would.
        c.act(Windows().profiler->ProfilePlotPaintBox);
        const measurement::ROI* r = Windows().profiler->Model().Roi();
        ASSERT_TRUE(r->profile.mark_a != a || r->profile.mark_b != b) << c.name << ": no marker moved";
        std::string where;
        EXPECT_EQ(PixelsLeftBehind(&where), 0) << c.name << ": " << where;
    }
}

TEST_F(DisplayRedraw, ARegionDrawnWithTheMouseLeavesNothingBehindItsFinalShape) {
    const struct {
        const char* name;
        const char* mode;  // change_tool argument
    } cases[] = {
        {"profile line", "3"},
        {"rectangular annotation", "6"},
        {"circular annotation", "7"},
        {"statistics window", "5"},
        {"penetrameter squares", "4"},
    };
    for (const auto& c : cases) {
        Run("activate_roi 0");
        Run(std::string("change_tool ") + c.mode);
        Settle();
        DragOnDisplay(Qt::LeftButton, At(30, 30), At(150, 110));
        std::string where;
        EXPECT_EQ(PixelsLeftBehind(&where), 0) << c.name << ": " << where;
    }
}

TEST_F(DisplayRedraw, CropLeavesNoFrameOnTheNewImage) {
    Main().CropMenu->trigger();
    ASSERT_TRUE(Windows().crop->isVisible());
    Settle();
    DragOnDisplay(Qt::LeftButton, At(20, 15), At(200, 130));
    ASSERT_TRUE(Windows().crop->CropButton->isEnabled());
    std::string where;
    EXPECT_EQ(PixelsLeftBehind(&where), 0) << "the frame drawn: " << where;
    Windows().crop->CropButton->click();
    ASSERT_EQ(Main().image.width, 181u);
    EXPECT_EQ(PixelsLeftBehind(&where), 0) << "after Crop: " << where;
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DisplayRedraw, ACropFrameGoesWithCancelAndWithAnotherTool) {
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"Cancel", [this] { Windows().crop->CancelButton->click(); }},
        {"the close box", [this] { Windows().crop->close(); }},
        {"panning chosen", [this] { Main().ExecuteCommand("change_tool 1"); }},
        {"corners set with no drag", [this] { Windows().crop->SetWindow(50, 40, 90, 70); }},
        // A new geometry clears the rectangle while the window stays.
        {"a crop by command", [this] { Main().ExecuteCommand("crop 10 10 200 140"); }},
        {"the image turned", [this] { Main().ExecuteCommand("rotate_90cw"); }},
    };
    for (const auto& c : cases) {
        Main().CropMenu->trigger();
        Settle();
        DragOnDisplay(Qt::LeftButton, At(20, 15), At(200, 130));
        Settle();
        c.end();
        std::string where;
        EXPECT_EQ(PixelsLeftBehind(&where), 0) << c.name << ": " << where;
        Main().ExecuteCommand("change_tool 2");
    }
}

TEST_F(DisplayRedraw, TheLeversWindowFrameLeavesNothingBehind) {
    Run("change_tool 2");
    Settle();
    DragOnDisplay(Qt::LeftButton, At(40, 30), At(120, 90));
    std::string where;
    EXPECT_EQ(PixelsLeftBehind(&where), 0) << "a drawn window: " << where;
    // A window by command while no drag is under way.
    Run("optimize_win 60 50 140 120");
    Settle();
    Run("optimize_win 61 50 140 120");
    EXPECT_EQ(PixelsLeftBehind(&where), 0) << "windows by command: " << where;
}

}  // namespace
