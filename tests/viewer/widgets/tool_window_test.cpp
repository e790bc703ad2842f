// A tool window's own placement offscreen: a window whose least height leaves
// no room below the main window's bars is put below them, running past the
// work area's bottom, and stays there when the main window's corner did not
// move; a real move of the corner takes it along, kept in the work area.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include "placement/window_placement.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/widgets/tool_window.h"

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

    // A real move of the corner: along, and back into the work area.
    panel.FollowMainWindow(0, 5);
    Settle();
    const FormPlacement followed = FrameRectOf(&panel);
    EXPECT_LE(followed.top + followed.height, area.bottom() + 1);
}
