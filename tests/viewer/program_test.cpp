// Start-up and shutdown of the whole window set offscreen: the caption, the
// reset window, the start counter, argument failures in their boxes, and
// the windows gone after shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "controls/frame_placement.h"
#include "controls/window_placement.h"
#include "platform/application_state.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/display/glimmet.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/program.h"
#include "viewer/remote/remote_controller_form.h"

using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
    }
    ~ProgramTest() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
        platform::SetApplicationTerminated(false);
    }
    int Starts() {
        int n = 0;
        AppRegistrator->FetchInt("application_starts_counter", &n);
        return n;
    }
    TempDir dir;
    RecordingDialogs dialogs;
};

}  // namespace

TEST_F(ProgramTest, WithoutArgumentsTheViewerIsEmptyAndAtYourService) {
    StartProgram({});
    ASSERT_NE(ViewerForm, nullptr);
    EXPECT_EQ(ViewerForm->windowTitle(), "Vuma! v1.11.1 at your service");
    EXPECT_TRUE(ViewerForm->isVisible());
    EXPECT_TRUE(ViewerForm->ImageEmpty());
    EXPECT_TRUE(ViewerForm->ImageOperationsAllowed());
    EXPECT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_TRUE(ViewerForm->MiscMenu->menuAction()->isVisible());
    EXPECT_TRUE(ViewerForm->ReloadToolButton->isEnabled());
    EXPECT_FALSE(ViewerForm->ImageMenu->isEnabled());
    EXPECT_FALSE(ProgramToolWindows().roi_list->isVisible());
    EXPECT_EQ(ProgramToolWindows().levers->Attached().display, static_cast<GlimmetModel*>(ViewerForm->scope));
    EXPECT_EQ(ProgramToolWindows().meta_info->meta_pieces, &ViewerForm->image.metadata);
    EXPECT_EQ(ProgramToolWindows().crop->image, &ViewerForm->image);
    EXPECT_EQ(Starts(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());

    EndProgram();
    EXPECT_EQ(ViewerForm, nullptr);
    EXPECT_EQ(ProgramToolWindows().levers, nullptr);
    EXPECT_EQ(ProgramToolWindows().crop, nullptr);
    EXPECT_EQ(ProgramToolWindows().console, nullptr);
    EXPECT_EQ(ProgramToolWindows().remote, nullptr);
    StartProgram({});
    EXPECT_EQ(Starts(), 2);
}

// The first key a user presses goes to the display, not to the zoom field.
TEST_F(ProgramTest, AtStartTheDisplayHasTheFocus) {
    StartProgram({});
    QApplication::setActiveWindow(ViewerForm);
    ASSERT_TRUE(QTest::qWaitForWindowActive(ViewerForm));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(ViewerForm->scope));
}

TEST_F(ProgramTest, AMissingLastFileIsReportedAndLeavesTheWindowReset) {
    const std::string missing = dir.file("no such file.tif");
    StartProgram({missing});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.rfind("Failed to load\n\n" + missing + "\n\ndue to the following error:\n\n", 0),
              0u)
        << dialogs.boxes[0].text;
    EXPECT_TRUE(ViewerForm->ImageEmpty());
    EXPECT_EQ(Starts(), 1);
}

TEST_F(ProgramTest, AWrongPortIsReportedAndStartsNoServer) {
    StartProgram({"--listen=0"});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Wrong port number provided, remotely controlled operation disabled!");
}

TEST_F(ProgramTest, WithoutAStoredPlacementToolWindowsOpenBesideTheMainWindow) {
    StartProgram({});
    ViewerForm->setGeometry(20, 20, 300, 250);
    const QRect main = ViewerForm->frameGeometry();
    const QRect area = ViewerForm->screen()->availableGeometry();
    QWidget* const windows[] = {ProgramToolWindows().levers, ProgramToolWindows().console, ProgramToolWindows().remote,
                                ProgramToolWindows().pixel_size};
    for (QWidget* w : windows) {
        w->show();
        const QRect at = w->frameGeometry();
        EXPECT_FALSE(at.intersects(main)) << w->windowTitle().toStdString();
        EXPECT_TRUE(area.contains(at)) << w->windowTitle().toStdString();
    }
}

// Opened one after another, each tool window goes where the placement rule
// puts it beside the main window and the windows already open (over the
// main window, below its bars), wholly on the screen and with no title bar
// hidden under another window's.
TEST_F(ProgramTest, ToolWindowsOpenedInTurnTakeTheFirstPlacesClearOfEachOther) {
    StartProgram({});
    ViewerForm->setGeometry(20, 20, 300, 250);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ViewerForm));
    const auto rect = [](const QRect& r) { return FormPlacement{r.x(), r.y(), r.width(), r.height()}; };
    const FormPlacement main = rect(ViewerForm->frameGeometry());
    const QRect area = ViewerForm->screen()->availableGeometry();
    const QWidget* central = ViewerForm->centralWidget();
    const int top_band = central->mapToGlobal(QPoint(0, 0)).y() - main.top;
    const int bottom_band = main.top + main.height - central->mapToGlobal(QPoint(0, central->height())).y();
    QWidget* const windows[] = {
        ProgramToolWindows().levers,     ProgramToolWindows().console,  ProgramToolWindows().remote,
        ProgramToolWindows().roi_list,   ProgramToolWindows().profiler, ProgramToolWindows().penetrameter,
        ProgramToolWindows().statistics, ProgramToolWindows().crop,     ProgramToolWindows().meta_info};
    std::vector<FormPlacement> open;
    std::vector<QRect> titles;
    for (QWidget* w : windows) {
        const std::string name = w->windowTitle().toStdString();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << name;
        const QRect at = w->frameGeometry();
        FirstPlacementRequest rq;
        rq.main_frame = main;
        rq.width = at.width();
        rq.height = at.height();
        rq.work_area = rect(area);
        rq.others = open;
        if (w == ProgramToolWindows().remote)
            rq.sides = {MainWindowSide::Below, MainWindowSide::Right, MainWindowSide::Left};
        rq.cascade_step = 20;  // the offscreen frames' title bars are thinner
        rq.main_top_band = top_band;
        rq.main_bottom_band = bottom_band;
        rq.min_height = std::max(w->minimumSizeHint().height(), w->minimumHeight()) + at.height() - w->height();
        const FormPlacement expected = FirstPlacement(rq);
        EXPECT_EQ(at.topLeft(), QPoint(expected.left, expected.top)) << name;
        EXPECT_TRUE(area.contains(at) || at.left() == area.left() || at.top() == area.top()) << name;
        const QRect title(at.topLeft(), QSize(at.width(), 20));
        for (const QRect& t : titles) EXPECT_NE(t.topLeft(), title.topLeft()) << name;
        titles.push_back(title);
        open.push_back(rect(at));
    }
}

TEST_F(ProgramTest, TheMainWindowsItemsAreTickedWhileTheirWindowIsShown) {
    StartProgram({});
    struct Case {
        QWidget* window;
        QAction* item;
    };
    // Shown by a word or --listen as well as by the menu: the tick follows the window.
    for (const Case c : {Case{ProgramToolWindows().remote, ViewerForm->RemoteControllerMenu},
                         Case{ProgramToolWindows().console, ViewerForm->TextConsoleMenuItem},
                         Case{ProgramToolWindows().pixel_size, ViewerForm->PixelsizeMenuItem},
                         Case{ProgramToolWindows().levers, ViewerForm->LeversPanelMenuItem},
                         Case{ProgramToolWindows().levers, ViewerForm->LeversPanelToolButton},
                         Case{ProgramToolWindows().meta_info, ViewerForm->MetaInfoMenuItem}}) {
        SCOPED_TRACE(c.window->windowTitle().toStdString());
        c.window->hide();
        EXPECT_FALSE(c.item->isChecked());
        c.window->show();
        EXPECT_TRUE(c.item->isChecked());
        c.window->hide();
        EXPECT_FALSE(c.item->isChecked());
    }
}

TEST_F(ProgramTest, TheServedLinesRunOnTheMainWindow) {
    StartProgram({});
    std::string reply;
    ProgramToolWindows().remote->execute_line("change_tool 3", &reply);
    EXPECT_EQ(ViewerForm->mouse_mode, viewer::MouseMode::Profiler);
}

TEST_F(ProgramTest, EachToolWindowKeepsItsPlacementUnderItsOwnNamesAndFollowsTheMainWindow) {
    StartProgram({});
    ViewerForm->setGeometry(40, 40, 300, 200);
    struct Case {
        ToolWindow* window;
        const char* prefix;
        bool size;
    };
    for (const Case c : {Case{ProgramToolWindows().levers, "levers_panel", true},
                         Case{ProgramToolWindows().pixel_size, "pixelsize_panel", false},
                         Case{ProgramToolWindows().remote, "remote_controller", false},
                         Case{ProgramToolWindows().console, "text_console", true},
                         Case{ProgramToolWindows().meta_info, "meta_panel", true},
                         Case{ProgramToolWindows().crop, "cropping_panel", false},
                         Case{ProgramToolWindows().statistics, "statistics_panel", false},
                         Case{ProgramToolWindows().profiler, "profiler_panel", true},
                         Case{ProgramToolWindows().roi_list, "roi_panel", true},
                         Case{ProgramToolWindows().penetrameter, "penetrameter_panel", false}}) {
        SCOPED_TRACE(c.prefix);
        const std::string prefix = c.prefix;
        c.window->show();
        c.window->resize(200, 150);
        c.window->move(10, 40);
        const FormPlacement before = FrameRectOf(c.window);
        const QSize size = c.window->size();
        c.window->close();
        int v = 0;
        EXPECT_TRUE(AppRegistrator->FetchInt((prefix + "_top").c_str(), &v));
        EXPECT_TRUE(AppRegistrator->FetchInt((prefix + "_left").c_str(), &v));
        EXPECT_EQ(AppRegistrator->FetchInt((prefix + "_height").c_str(), &v), c.size);
        EXPECT_EQ(AppRegistrator->FetchInt((prefix + "_width").c_str(), &v), c.size);

        ViewerForm->move(ViewerForm->pos() + QPoint(10, 20));
        c.window->resize(size + QSize(40, 30));
        c.window->show();
        // Along with the main window, kept in the work area: the remote
        // controller, made wider, is wider than the offscreen screen.
        const FormPlacement at = FrameRectOf(c.window);
        const FormPlacement moved =
            KeepInWorkArea({before.left + 10, before.top + 20, at.width, at.height}, WorkArea());
        EXPECT_EQ(QPoint(at.left, at.top), QPoint(moved.left, moved.top));
        EXPECT_EQ(c.window->size(), c.size ? size : size + QSize(40, 30));
        c.window->close();
        ViewerForm->move(ViewerForm->pos() - QPoint(10, 20));
    }
}

// The main window reaches its tool windows through the list they are
// registered in: every tool window the program makes must be in it, or it
// would stay behind when the main window moves and lose its place at the next
// start.
TEST_F(ProgramTest, EveryToolWindowFollowsTheMainWindowAndSavesItsPlacementAtDeactivation) {
    StartProgram({});
    ViewerForm->setGeometry(40, 40, 300, 200);
    QApplication::processEvents();
    struct Case {
        ToolWindow* window;
        const char* prefix;  // null: saves nothing at deactivation
        bool follows;
    };
    const Case cases[] = {
        {ProgramToolWindows().console, nullptr, true},  // it saves its placement when hidden
        {ProgramToolWindows().remote, "remote_controller", true},
        {ProgramToolWindows().pixel_size, "pixelsize_panel", true},
        {ProgramToolWindows().calibrator, nullptr, false},  // stays where the profiler put it
        {ProgramToolWindows().meta_info, "meta_panel", true},
        {ProgramToolWindows().levers, "levers_panel", true},
        {ProgramToolWindows().roi_list, "roi_panel", true},
        {ProgramToolWindows().profiler, "profiler_panel", true},
        {ProgramToolWindows().penetrameter, "penetrameter_panel", true},
        {ProgramToolWindows().statistics, "statistics_panel", true},
        {ProgramToolWindows().crop, "cropping_panel", true},
    };
    std::size_t made = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const auto* tool = dynamic_cast<const ToolWindow*>(w);
        if (!tool) continue;
        ++made;
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.window == tool; }))
            << tool->windowTitle().toStdString();
    }
    EXPECT_EQ(made, std::size(cases));

    // Moved by the main window's corner and kept in the work area (the large
    // windows do not fit beside each other on the offscreen screen).
    std::vector<FormPlacement> expected;
    for (const Case& c : cases) {
        c.window->show();
        c.window->move(60, 60);
        FormPlacement frame = FrameRectOf(c.window);
        if (c.follows) {
            frame.left += 30;
            frame.top += 20;
            frame = KeepInWorkArea(frame, WorkArea());
        }
        expected.push_back(frame);
    }
    ViewerForm->MoveToolWindowsAlong();  // records the edges as they are now
    ViewerForm->resize(ViewerForm->size() + QSize(30, 20));
    QApplication::processEvents();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].window->windowTitle().toStdString());
        const FormPlacement at = FrameRectOf(cases[i].window);
        EXPECT_EQ(QPoint(at.left, at.top), QPoint(expected[i].left, expected[i].top));
    }

    for (const Case& c : cases) {
        int v = 0;
        if (c.prefix) {
            EXPECT_FALSE(AppRegistrator->FetchInt(std::string(c.prefix) + "_top", &v)) << c.prefix;
        }
    }
    ViewerForm->OnApplicationDeactivate();
    for (const Case& c : cases) {
        int v = 0;
        if (c.prefix) {
            EXPECT_TRUE(AppRegistrator->FetchInt(std::string(c.prefix) + "_top", &v)) << c.prefix;
        }
    }
    int v = 0;
    EXPECT_FALSE(AppRegistrator->FetchInt("text_console_top", &v));
}
