// Start-up and shutdown of the whole window set offscreen: the caption, the
// reset window, the start counter, argument failures in their boxes, and
// the windows gone after shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcutEvent>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include "placement/frame_placement.h"
#include "placement/window_placement.h"
#include "platform/application_state.h"
#include "services/registrator.h"
#include "support/file_replacements.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/display/glimmet.h"
#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/program.h"
#include "viewer/remote/remote_controller_form.h"
#include "viewer/widgets/tool_window_policy.h"

using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

class ProgramTest : public ::testing::Test, protected testing_support::WithProgram {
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

// Every title bar of frames (the lowest in the stacking order first) keeps
// what the placement rule asks in sight under the frames above it (the
// offscreen frames' title bars are thin: 20 px counted, as the program does).
void ExpectEveryTitleBarInSight(const std::vector<FormPlacement>& frames, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::vector<FormPlacement> above(frames.begin() + static_cast<std::ptrdiff_t>(i) + 1, frames.end());
        EXPECT_GE(TitleBarInSight(frames[i], 20, above), TitleBarToKeep(frames[i].width))
            << "the title bar of " << names[i];
    }
}

}  // namespace

TEST_F(ProgramTest, WithoutArgumentsTheViewerIsEmptyAndAtYourService) {
    StartProgram({});
    ASSERT_TRUE(ProgramRunning());
    EXPECT_EQ(Main().windowTitle(), "Vuma! v1.11.1 at your service");
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(Main().ImageEmpty());
    EXPECT_TRUE(Main().ImageOperationsAllowed());
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::HistogramOptimization);
    EXPECT_TRUE(Main().MiscMenu->menuAction()->isVisible());
    EXPECT_TRUE(Main().ReloadToolButton->isEnabled());
    EXPECT_FALSE(Main().ImageMenu->isEnabled());
    EXPECT_FALSE(Windows().roi_list->isVisible());
    EXPECT_EQ(Windows().levers->Attached().display, static_cast<GlimmetModel*>(Main().display));
    EXPECT_EQ(Windows().meta_info->meta_pieces, &Main().image.metadata);
    EXPECT_EQ(Windows().crop->image, &Main().image);
    EXPECT_EQ(Starts(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());

    EndProgram();
    EXPECT_FALSE(ProgramRunning());
    EXPECT_EQ(Windows().levers, nullptr);
    EXPECT_EQ(Windows().crop, nullptr);
    EXPECT_EQ(Windows().console, nullptr);
    EXPECT_EQ(Windows().remote, nullptr);
    StartProgram({});
    EXPECT_EQ(Starts(), 2);
}

TEST_F(ProgramTest, ASettingsFileThatIsNoRegularFileIsSaidOnceAndTheDefaultsServe) {
    // A folder stands for a FIFO or a device here: none is ever opened.
    std::filesystem::create_directory(dir.file("settings.ini"));
    StartProgram({});
    ASSERT_TRUE(ProgramRunning());
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::HistogramOptimization);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(dialogs.boxes[0].text, AppRegistrator->UnusableFileNotice());
    EXPECT_EQ(Starts(), 0);  // nothing is kept
    EndProgram();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// The first key a user presses goes to the display, not to the zoom field.
TEST_F(ProgramTest, AtStartTheDisplayHasTheFocus) {
    StartProgram({});
    QApplication::setActiveWindow(&Main());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Main().display));
}

TEST_F(ProgramTest, AMissingLastFileIsReportedAndLeavesTheWindowReset) {
    const std::string missing = dir.file("no such file.tif");
    StartProgram({missing});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.rfind("Failed to load\n\n" + missing + "\n\ndue to the following error:\n\n", 0),
              0u)
        << dialogs.boxes[0].text;
    EXPECT_TRUE(Main().ImageEmpty());
    EXPECT_EQ(Starts(), 1);
}

TEST_F(ProgramTest, AWrongPortIsReportedAndStartsNoServer) {
    StartProgram({"--listen=0"});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Wrong port number provided, remotely controlled operation disabled!");
}

TEST_F(ProgramTest, WithoutAStoredPlacementToolWindowsOpenBesideTheMainWindow) {
    StartProgram({});
    Main().setGeometry(20, 20, 300, 250);
    const QRect main = Main().frameGeometry();
    const QRect area = Main().screen()->availableGeometry();
    QWidget* const windows[] = {Windows().levers, Windows().console, Windows().remote,
                                Windows().pixel_size};
    for (QWidget* w : windows) {
        w->show();
        const QRect at = w->frameGeometry();
        EXPECT_FALSE(at.intersects(main)) << w->windowTitle().toStdString();
        EXPECT_TRUE(area.contains(at)) << w->windowTitle().toStdString();
    }
}

// Opened one after another, each tool window takes a first place that keeps
// the placement rules: wholly on the screen, beside the main window or over
// it off its title, menu and tool bars and its status bar, no two title bars
// at one place, and every title bar of the windows open keeping in sight what
// the rule asks under the windows above it. Where the main window is small,
// the nine windows crowd the screen and no place keeps every rule; the first
// of them, off the bars and on the screen, still holds.
TEST_F(ProgramTest, ToolWindowsOpenedInTurnTakeTheFirstPlacesClearOfEachOther) {
    const struct {
        const char* what;
        QRect main;
        bool room;  // for all the rules
    } cases[] = {
        {"a main window in the middle", {250, 40, 500, 700}, true},
        {"a main window over the whole screen", {20, 20, 760, 740}, true},
        {"a small main window", {20, 20, 300, 250}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartProgram({});
        Main().setGeometry(c.main);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
        const QRect main = Main().frameGeometry();
        const QRect area = Main().screen()->availableGeometry();
        const QWidget* central = Main().centralWidget();
        const QRect top_band(main.topLeft(), QPoint(main.right(), central->mapToGlobal(QPoint(0, 0)).y() - 1));
        const QRect bottom_band(QPoint(main.left(), central->mapToGlobal(QPoint(0, central->height())).y()),
                                main.bottomRight());
        ASSERT_FALSE(top_band.isEmpty());
        ASSERT_FALSE(bottom_band.isEmpty()) << "the status bar";
        QWidget* const windows[] = {
            Windows().levers,     Windows().console,  Windows().remote,
            Windows().roi_list,   Windows().profiler, Windows().penetrameter,
            Windows().statistics, Windows().crop,     Windows().meta_info};
        std::vector<FormPlacement> open;
        std::vector<std::string> names;
        for (QWidget* w : windows) {
            const std::string name = w->windowTitle().toStdString();
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << name;
            const QRect at = w->frameGeometry();
            EXPECT_TRUE(area.contains(at)) << name;
            EXPECT_FALSE(at.intersects(top_band)) << name << " over the main window's bars";
            for (std::size_t i = 0; i < open.size(); ++i)
                EXPECT_NE(QPoint(open[i].left, open[i].top), at.topLeft()) << name << " on " << names[i];
            open.push_back({at.x(), at.y(), at.width(), at.height()});
            names.push_back(name);
            if (!c.room) continue;
            EXPECT_FALSE(at.intersects(bottom_band)) << name << " over the status bar";
            ExpectEveryTitleBarInSight(open, names);
        }
        EndProgram();
    }
}

TEST_F(ProgramTest, TheMainWindowsItemsAreTickedWhileTheirWindowIsShown) {
    StartProgram({});
    struct Case {
        QWidget* window;
        QAction* item;
    };
    // Shown by a word or --listen as well as by the menu: the tick follows the window.
    for (const Case c : {Case{Windows().remote, Main().RemoteControllerMenu},
                         Case{Windows().console, Main().TextConsoleMenuItem},
                         Case{Windows().pixel_size, Main().PixelsizeMenuItem},
                         Case{Windows().levers, Main().LeversPanelMenuItem},
                         Case{Windows().levers, Main().LeversPanelToolButton},
                         Case{Windows().meta_info, Main().MetaInfoMenuItem}}) {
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
    Windows().remote->execute_line("change_tool 3", &reply);
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::Profiler);
}

TEST_F(ProgramTest, EachToolWindowKeepsItsPlacementUnderItsOwnNamesAndFollowsTheMainWindow) {
    StartProgram({});
    Main().setGeometry(40, 40, 300, 200);
    struct Case {
        ToolWindow* window;
        const char* prefix;
        bool size;
    };
    for (const Case c : {Case{Windows().levers, "levers_panel", true},
                         Case{Windows().pixel_size, "pixelsize_panel", false},
                         Case{Windows().remote, "remote_controller", false},
                         Case{Windows().console, "text_console", true},
                         Case{Windows().meta_info, "meta_panel", true},
                         Case{Windows().crop, "cropping_panel", false},
                         Case{Windows().statistics, "statistics_panel", false},
                         Case{Windows().profiler, "profiler_panel", true},
                         Case{Windows().roi_list, "roi_panel", true},
                         Case{Windows().penetrameter, "penetrameter_panel", false}}) {
        SCOPED_TRACE(c.prefix);
        const std::string prefix = c.prefix;
        c.window->show();
        c.window->resize(200, 150);
        // Below the main window: a place over its bars would not come back.
        c.window->move(10, 300);
        const FormPlacement before = FrameRectOf(c.window);
        const QSize size = c.window->size();
        c.window->close();
        int v = 0;
        EXPECT_TRUE(AppRegistrator->FetchInt((prefix + "_top").c_str(), &v));
        EXPECT_TRUE(AppRegistrator->FetchInt((prefix + "_left").c_str(), &v));
        EXPECT_EQ(AppRegistrator->FetchInt((prefix + "_height").c_str(), &v), c.size);
        EXPECT_EQ(AppRegistrator->FetchInt((prefix + "_width").c_str(), &v), c.size);

        Main().move(Main().pos() + QPoint(10, 20));
        c.window->resize(size + QSize(40, 30));
        c.window->show();
        // Along with the main window, kept in the work area: the remote
        // controller, made wider, is wider than the offscreen screen.
        const FormPlacement at = FrameRectOf(c.window);
        const FormPlacement moved =
            KeepInWorkArea({before.left + 10, before.top + 20, at.width, at.height}, WorkArea());
        EXPECT_EQ(QPoint(at.left, at.top), QPoint(moved.left, moved.top));
        // No larger than the work area.
        const QSize frame = c.window->frameGeometry().size() - c.window->size();
        EXPECT_EQ(c.window->size(),
                  c.size ? size : (size + QSize(40, 30)).boundedTo(Main().screen()->availableSize() - frame));
        c.window->close();
        Main().move(Main().pos() - QPoint(10, 20));
    }
}

// The main window reaches its tool windows through the list they are
// registered in: every tool window the program makes must be in it, or it
// would stay behind when the main window moves and lose its place at the next
// start.
TEST_F(ProgramTest, EveryToolWindowFollowsTheMainWindowAndSavesItsPlacementAtDeactivation) {
    StartProgram({});
    Main().setGeometry(40, 40, 300, 200);
    QApplication::processEvents();
    struct Case {
        ToolWindow* window;
        const char* prefix;  // null: saves nothing at deactivation
        bool follows;
    };
    const Case cases[] = {
        {Windows().console, nullptr, true},  // it saves its placement when hidden
        {Windows().remote, "remote_controller", true},
        {Windows().pixel_size, "pixelsize_panel", true},
        {Windows().calibrator, nullptr, false},  // stays where the profiler put it
        {Windows().meta_info, "meta_panel", true},
        {Windows().levers, "levers_panel", true},
        {Windows().roi_list, "roi_panel", true},
        {Windows().profiler, "profiler_panel", true},
        {Windows().penetrameter, "penetrameter_panel", true},
        {Windows().statistics, "statistics_panel", true},
        {Windows().crop, "cropping_panel", true},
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
    Main().MoveToolWindowsAlong();  // records the edges as they are now
    Main().resize(Main().size() + QSize(30, 20));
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
    // All in one write, each at its offsets from the main window's lower right corner.
    testing_support::FileReplacements writes(AppRegistrator->file());
    Main().OnApplicationDeactivate();
    EXPECT_EQ(writes.Count(), 1);
    const FormPlacement main = FrameRectOf(&Main());
    for (const Case& c : cases) {
        if (!c.prefix) continue;
        const FormPlacement frame = FrameRectOf(c.window);
        int top = 0, left = 0;
        EXPECT_TRUE(AppRegistrator->FetchInt(std::string(c.prefix) + "_top", &top)) << c.prefix;
        EXPECT_TRUE(AppRegistrator->FetchInt(std::string(c.prefix) + "_left", &left)) << c.prefix;
        EXPECT_EQ(top, frame.top - (main.top + main.height)) << c.prefix;
        EXPECT_EQ(left, frame.left - (main.left + main.width)) << c.prefix;
    }
    int v = 0;
    EXPECT_FALSE(AppRegistrator->FetchInt("text_console_top", &v));
}

namespace {

FormPlacement Rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The main window's title, menu and tool bars.
QRect TopBand(const TViewerForm& main) {
    const QRect frame = main.frameGeometry();
    return {frame.topLeft(), QSize(frame.width(), main.centralWidget()->mapToGlobal(QPoint(0, 0)).y() - frame.top())};
}

// The visible tool windows, the lowest in the stacking order first, as the
// policy that keeps them (the one of any of them) has them.
std::vector<ToolWindow*> ShownToolWindows(const ToolWindow& any) { return any.Policy()->Shown(); }

// No visible tool window over the main window's bars, every title bar in
// sight under the windows above.
void ExpectTheBarsAndTitleBarsInSight(const TViewerForm& main, const ToolWindow& any) {
    std::vector<FormPlacement> frames;
    std::vector<std::string> names;
    for (const ToolWindow* w : ShownToolWindows(any)) {
        const QRect frame = w->frameGeometry();
        EXPECT_FALSE(frame.intersects(TopBand(main))) << w->windowTitle().toStdString() << " over the main window's bars";
        frames.push_back(Rect(frame));
        names.push_back(w->windowTitle().toStdString());
    }
    ExpectEveryTitleBarInSight(frames, names);
}

}  // namespace

// A minimised tool window is still open: its items stay ticked, and its menu
// item, key or tool button brings it back shown normal and on top, the
// keyboard left where it was; only a window shown normally is hidden by its
// item. The mode windows come back by their mode's item and stay.
TEST_F(ProgramTest, AMinimisedToolWindowStaysOpenAndItsItemBringsItBack) {
    StartProgram({});
    Main().setGeometry(20, 20, 300, 250);
    struct Case {
        ToolWindow* window;
        QAction* item;
        QAction* ticked;  // null: none
        bool hides;
    };
    const Case cases[] = {
        {Windows().console, Main().TextConsoleMenuItem, Main().TextConsoleMenuItem, true},
        {Windows().remote, Main().RemoteControllerMenu, Main().RemoteControllerMenu, true},
        {Windows().levers, Main().LeversPanelMenuItem, Main().LeversPanelToolButton, true},
        {Windows().levers, Main().LeversPanelToolButton, Main().LeversPanelMenuItem, true},
        {Windows().roi_list, Main().RoiListMenuItem, Main().RoiListToolButton, true},
        {Windows().meta_info, Main().MetaInfoMenuItem, Main().MetaInfoMenuItem, true},
        {Windows().pixel_size, Main().PixelsizeMenuItem, Main().PixelsizeMenuItem, true},
        {Windows().profiler, Main().ProfilerMouseModeMenuItem, nullptr, false},
        {Windows().penetrameter, Main().DensitometerMouseModeMenuItem, nullptr, false},
        {Windows().statistics, Main().StatisticsMouseModeMenuItem, nullptr, false},
        {Windows().crop, Main().CropMenu, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window->windowTitle().toStdString() + " by " + c.item->text().toStdString());
        if (!c.window->isVisible()) c.item->trigger();
        ASSERT_TRUE(c.window->ShownNormally());
        c.window->setWindowState(c.window->windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
        ASSERT_TRUE(c.window->isMinimized());
        if (c.ticked) {
            EXPECT_TRUE(c.ticked->isChecked());
        }
        // Another window raised meanwhile: the one brought back goes on top of it.
        ToolWindow* other = c.window == Windows().console ? static_cast<ToolWindow*>(Windows().remote)
                                                          : static_cast<ToolWindow*>(Windows().console);
        other->BringBack();
        QApplication::processEvents();
        const QWidget* active = QApplication::activeWindow();
        c.item->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(c.window->ShownNormally());
        EXPECT_FALSE(c.window->isMinimized());
        if (c.ticked) {
            EXPECT_TRUE(c.ticked->isChecked());
        }
        EXPECT_TRUE(c.item->isChecked() || !c.item->isCheckable());
        const std::vector<ToolWindow*> shown = ShownToolWindows(*c.window);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.window) << "on top";
        EXPECT_EQ(QApplication::activeWindow(), active);
        c.item->trigger();
        QApplication::processEvents();
        EXPECT_EQ(c.window->isVisible(), !c.hides);
        if (c.hides && c.ticked) {
            EXPECT_FALSE(c.ticked->isChecked());
        }
    }
}

// F11 three times: full screen, full screen without the bars, normal. The
// open tool windows stay above the main window (they belong to it, and their
// window manager keeps them above it) and where they were; one opened while
// full screen is moved off the bars when the main window is back, and every
// title bar stays in sight.
TEST_F(ProgramTest, TheFullScreenCycleKeepsTheToolWindowsAboveAndOffTheMainWindowsBars) {
    StartProgram({});
    Main().setGeometry(120, 40, 500, 350);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    const QRect normal = Main().frameGeometry();
    Main().LeversPanelMenuItem->trigger();
    Main().RoiListMenuItem->trigger();
    QApplication::processEvents();
    const QRect levers = Windows().levers->frameGeometry(), roi_list = Windows().roi_list->frameGeometry();
    ExpectTheBarsAndTitleBarsInSight(Main(), *Windows().levers);

    Main().CycleFullScreenMenuItem->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(Main().isFullScreen());
    for (const ToolWindow* w : {static_cast<const ToolWindow*>(Windows().levers),
                                static_cast<const ToolWindow*>(Windows().roi_list)})
        EXPECT_EQ(w->windowHandle()->transientParent(), Main().windowHandle()) << w->windowTitle().toStdString();
    EXPECT_EQ(Windows().levers->frameGeometry(), levers);
    EXPECT_EQ(Windows().roi_list->frameGeometry(), roi_list);
    // Opened over the full-screen window: below its menu bar, above it.
    Main().ProfilerMouseModeMenuItem->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(Windows().profiler->isVisible());
    EXPECT_EQ(Windows().profiler->windowHandle()->transientParent(), Main().windowHandle());
    ExpectTheBarsAndTitleBarsInSight(Main(), *Windows().levers);

    Main().CycleFullScreenMenuItem->trigger();
    Main().CycleFullScreenMenuItem->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(Main().isFullScreen());
    for (const ToolWindow* w : ShownToolWindows(*Windows().levers))
        EXPECT_EQ(w->windowHandle()->transientParent(), Main().windowHandle()) << w->windowTitle().toStdString();
    EXPECT_EQ(Main().frameGeometry(), normal);
    EXPECT_EQ(Windows().levers->frameGeometry(), levers);
    EXPECT_EQ(Windows().roi_list->frameGeometry(), roi_list);
    ExpectTheBarsAndTitleBarsInSight(Main(), *Windows().levers);
}

// A place stored where the main window's bars now are (a smaller screen, a
// main window moved) comes back below them, as near as can be; one that
// keeps the rules comes back exactly.
TEST_F(ProgramTest, AStoredPlaceOverTheMainWindowsBarsComesBackBelowThem) {
    StartProgram({});
    Main().setGeometry(200, 40, 500, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    const QRect main = Main().frameGeometry();
    const QRect band = TopBand(Main());
    const auto store = [&](const char* prefix, int left, int top) {
        AppRegistrator->StoreInt((std::string(prefix) + "_left").c_str(), left - (main.x() + main.width()));
        AppRegistrator->StoreInt((std::string(prefix) + "_top").c_str(), top - (main.y() + main.height()));
    };
    store("levers_panel", main.x() + 10, main.y() + 10);
    store("roi_panel", main.x() + 20, main.y() + 200);
    Windows().levers->show();
    QApplication::processEvents();
    const QRect levers = Windows().levers->frameGeometry();
    EXPECT_EQ(levers.topLeft(), QPoint(main.x() + 10, band.bottom() + 1));
    Windows().roi_list->show();
    QApplication::processEvents();
    ExpectTheBarsAndTitleBarsInSight(Main(), *Windows().levers);
    EXPECT_EQ(Windows().levers->frameGeometry(), levers);
    Windows().roi_list->hide();
    Windows().levers->hide();
    store("roi_panel", main.x() + 20, main.y() + 150);
    Windows().roi_list->show();
    QApplication::processEvents();
    EXPECT_EQ(Windows().roi_list->frameGeometry().topLeft(), QPoint(main.x() + 20, main.y() + 150));
}

// A tool window is the main window's (the window manager keeps it above that
// window only, not above other programs' windows) and is shown without being
// activated: the keyboard stays in the window the user pressed the key in.
TEST_F(ProgramTest, EveryToolWindowBelongsToTheMainWindowAndIsShownWithoutTakingTheKeyboard) {
    StartProgram({});
    std::size_t seen = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* tool = dynamic_cast<ToolWindow*>(w);
        if (!tool) continue;
        ++seen;
        SCOPED_TRACE(tool->windowTitle().toStdString());
        EXPECT_EQ(tool->windowType(), Qt::Tool);
        EXPECT_FALSE(tool->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(tool->testAttribute(Qt::WA_ShowWithoutActivating));
        tool->BringBack();
        EXPECT_EQ(tool->windowHandle()->transientParent(), Main().windowHandle());
        tool->hide();
    }
    EXPECT_EQ(seen, 11u);
}

// The same key closes what it opened, whichever window has the keyboard
// after the first press (the offscreen platform activates every window it
// shows).
TEST_F(ProgramTest, CtrlMTwiceLeavesTheLeversClosed) {
    StartProgram({});
    QApplication::setActiveWindow(&Main());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    const auto press = [] {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(to, nullptr);
        QTest::keySequence(to, QKeySequence(Qt::CTRL | Qt::Key_M));
        QApplication::processEvents();
    };
    press();
    EXPECT_TRUE(Windows().levers->ShownNormally());
    EXPECT_TRUE(Main().LeversPanelMenuItem->isChecked());
    press();
    EXPECT_FALSE(Windows().levers->isVisible());
    EXPECT_FALSE(Main().LeversPanelMenuItem->isChecked());
}

namespace {

// Takes the shortcut events of the main window's items that have a key,
// recording which item each reached; the items' handlers do not run.
class ItemKeys : public QObject {
public:
    explicit ItemKeys(const TViewerForm& main) {
        for (QAction* a : main.findChildren<QAction*>())
            if (!a->shortcut().isEmpty()) {
                items.push_back(a);
                a->installEventFilter(this);
            }
    }
    std::vector<QAction*> items;
    std::vector<const QAction*> reached;
    bool ambiguous = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        reached.push_back(static_cast<const QAction*>(watched));
        ambiguous = ambiguous || static_cast<QShortcutEvent*>(event)->isAmbiguous();
        return true;
    }
};

// Makes the field's window active and gives the field the keyboard.
void FocusIn(QWidget* field) {
    QWidget* window = field->window();
    if (auto* tool = dynamic_cast<ToolWindow*>(window)) tool->BringBack();
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
}

std::string KeyName(const QAction* item) {
    return item->shortcut().toString().toStdString() + " (" + item->text().toStdString() + ")";
}

}  // namespace

// The main window's item keys act while a tool window is active, as a
// program's menu keys do from its floating windows: from a number field, a
// table and the log. The field keeps the keys it uses itself, and a modal
// dialog holds them all.
TEST_F(ProgramTest, TheMainWindowsItemKeysActFromEveryToolWindowButNotOnTheFieldsOwnKeys) {
    StartProgram({});
    // With an image, so the zoom items (Ctrl+A among them) are enabled.
    Main().image.resize(8, 8);
    Main().OnImageReplaced();
    ItemKeys keys(Main());
    std::vector<QAction*> enabled;
    for (QAction* a : keys.items)
        if (a->isEnabled()) enabled.push_back(a);
    for (QAction* must : {Main().OpenMenu, Main().ZoomOutMenuItem, Main().LeversPanelMenuItem, Main().RoiListMenuItem,
                          Main().ProfilerMouseModeMenuItem, Main().DensitometerMouseModeMenuItem,
                          Main().StatisticsMouseModeMenuItem, Main().CycleFullScreenMenuItem})
        EXPECT_NE(std::find(enabled.begin(), enabled.end(), must), enabled.end()) << KeyName(must);

    // The keys a field uses itself, which an item may have as well: a number
    // field's select all and redo, Left and Enter.
    struct OwnKey {
        QWidget* field;
        QKeySequence key;
    };
    const OwnKey own_keys[] = {{Windows().levers->Gamma, QKeySequence(Qt::CTRL | Qt::Key_A)},
                               {Windows().levers->Gamma, QKeySequence(Qt::CTRL | Qt::Key_Y)},
                               {Windows().levers->Gamma, QKeySequence(Qt::Key_Left)},
                               {Windows().profiler->StartX, QKeySequence(Qt::CTRL | Qt::Key_A)},
                               {Windows().profiler->StartX, QKeySequence(Qt::CTRL | Qt::Key_Y)},
                               {Windows().profiler->StartX, QKeySequence(Qt::Key_Return)},
                               {Windows().roi_list->RoiList, QKeySequence(Qt::Key_F2)},
                               {Windows().console->Console, QKeySequence(Qt::CTRL | Qt::Key_A)}};
    const auto own = [&](const QWidget* field, const QKeySequence& key) {
        return std::any_of(std::begin(own_keys), std::end(own_keys),
                           [&](const OwnKey& c) { return c.field == field && c.key == key; });
    };

    Windows().console->AppendText("zoom 2\n");
    QWidget* const fields[] = {Windows().levers->Gamma, Windows().roi_list->RoiList, Windows().console->Console,
                               Windows().profiler->StartX, Main().display};
    for (QWidget* field : fields) {
        SCOPED_TRACE(field->window()->windowTitle().toStdString() + ", " + field->metaObject()->className());
        FocusIn(field);
        for (const QAction* item : enabled) {
            if (own(field, item->shortcut())) continue;
            keys.reached.clear();
            QTest::keySequence(QApplication::focusWidget(), item->shortcut());
            EXPECT_EQ(keys.reached, std::vector<const QAction*>{item}) << KeyName(item);
        }
    }
    EXPECT_FALSE(keys.ambiguous);

    for (const OwnKey& c : own_keys) {
        SCOPED_TRACE(c.field->metaObject()->className() + (" " + c.key.toString().toStdString()));
        FocusIn(c.field);
        keys.reached.clear();
        QTest::keySequence(c.field, c.key);
        EXPECT_TRUE(keys.reached.empty()) << KeyName(keys.reached.front());
    }
    // The log's Ctrl+A selected its text; typing goes into the number field.
    const QPlainTextEdit& log = *Windows().console->Console;
    EXPECT_FALSE(log.toPlainText().isEmpty());
    EXPECT_EQ(log.textCursor().selectedText().size(), log.toPlainText().size());
    FocusIn(Windows().levers->Gamma);
    Windows().levers->Gamma->selectAll();
    QTest::keyClicks(Windows().levers->Gamma, "2");
    EXPECT_EQ(Windows().levers->Gamma->text().trimmed().toStdString(), "2");

    QDialog dialog(&Main());
    auto* edit = new QLineEdit(&dialog);
    dialog.setModal(true);
    dialog.show();
    FocusIn(edit);
    for (const QAction* item : enabled) {
        keys.reached.clear();
        QTest::keySequence(edit, item->shortcut());
        EXPECT_TRUE(keys.reached.empty()) << "past a modal dialog: " << KeyName(item);
    }
}
