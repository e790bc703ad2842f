// A tool window's own placement offscreen: a window whose least height leaves
// no room below the main window's bars is put below them, running past the
// work area's bottom, and stays there when the main window's corner did not
// move; once the user moved it, a real move of the corner takes it along,
// kept in the work area, and off the main window's bars where the move took
// it onto them.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include "placement/window_placement.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/widgets/tool_window.h"
#include "viewer/widgets/tool_window_policy.h"

using testing_support::TempDir;

namespace {

struct TestSettings {
    explicit TestSettings(const TempDir& dir) {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
    }
    ~TestSettings() {
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;
};

class TallPanel : public ToolWindow {
public:
    TallPanel(QWidget* main, int least_height) : ToolWindow("Tall", 200, least_height, main) {
        KeepPlacement({.prefix = "tall_panel", .size = true});
        setMinimumSize(200, least_height);
    }
};

class Panel : public ToolWindow {
public:
    Panel(const char* caption, QWidget* main) : ToolWindow(caption, 120, 60, main) {}
};

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(1);
    }
}

}  // namespace

TEST(ToolWindow, TooTallForTheRoomBelowTheBarsItRunsPastTheWorkAreaAndStaysThere) {
    TempDir dir;
    TestSettings settings{dir};
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QMainWindow main;
    main.menuBar()->addMenu("&File");
    main.setCentralWidget(new QLabel("image"));
    main.setGeometry(area);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const int below_bars = main.centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    ASSERT_GT(below_bars, area.top());

    TallPanel panel(&main, area.height() - 10);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    Settle();
    const FormPlacement shown = FrameRectOf(&panel);
    EXPECT_EQ(shown.top, below_bars);
    EXPECT_GT(shown.top + shown.height, area.bottom() + 1);

    // The window manager's late word on a size the program set: no move.
    panel.FollowMainWindow(0, 0);
    Settle();
    EXPECT_EQ(FrameRectOf(&panel).top, shown.top);

    // Moved by the user, it follows a real move of the corner by as much,
    // back into the work area.
    panel.move(panel.pos() + QPoint(7, 0));
    Settle();
    panel.FollowMainWindow(3, 5);
    Settle();
    const FormPlacement followed = FrameRectOf(&panel);
    EXPECT_EQ(followed.left, shown.left + 10);
    EXPECT_LE(followed.top + followed.height, area.bottom() + 1);
}

// The main window made lower (as a window manager maximising it, or the fit
// into the work area, may do after a window was placed over it): its corner
// moves up, the windows follow, and one the move took onto the bars goes off
// them; one clear of them stands where it followed to.
TEST(ToolWindow, AFollowThatLandsOnTheMainWindowsBarsIsUndone) {
    TempDir dir;
    TestSettings settings{dir};
    QMainWindow main;
    main.menuBar()->addMenu("&File");
    main.setCentralWidget(new QLabel("image"));
    main.setGeometry(40, 40, 500, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Panel over("Over", &main), beside("Beside", &main);
    ToolWindowPolicy policy(main, {&over, &beside}, AppRegistrator, *AppMessaging);
    for (Panel* w : {&over, &beside}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    const int below_bars = main.centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    MoveFrameTo(&over, 100, below_bars + 5);
    MoveFrameTo(&beside, 560, 300);
    Settle();
    ASSERT_FALSE(over.OnMainWindowsBars());

    main.resize(500, 370);
    Settle();
    policy.MainWindowMoved(0, -30);
    Settle();
    EXPECT_FALSE(over.OnMainWindowsBars()) << FrameRectOf(&over).top << " against " << below_bars;
    EXPECT_EQ(FrameRectOf(&beside).top, 270);
    EXPECT_EQ(FrameRectOf(&beside).left, 560);
}
