// The tool windows' policy over a main window and a few tool windows
// offscreen: the way back from full screen (every window shifted before any
// is put in place, then one place and one raise each, the lowest first), the
// main window's minimise taking the open windows along and its restore
// bringing them back in their order, and the placements kept in one write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPoint>
#include <QTest>

#include "services/registrator.h"
#include "support/file_replacements.h"
#include "support/test_support.h"
#include "viewer/widgets/tool_window.h"
#include "viewer/widgets/tool_window_policy.h"

using testing_support::FileReplacements;
using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

class Panel : public ToolWindow {
public:
    Panel(const char* caption, QWidget* main, const char* prefix) : ToolWindow(caption, 150, 80, main) {
        KeepPlacement({.prefix = prefix, .size = true});
    }
};

// Records each request with where every window's frame stood at it.
class RecordingPolicy : public ToolWindowPolicy {
public:
    struct Request {
        std::string what;  // "place" or "raise", then the window's caption
        std::vector<QPoint> frames;
    };

    RecordingPolicy(QWidget& main, std::vector<ToolWindow*> windows)
        : ToolWindowPolicy(main, windows), windows_(std::move(windows)) {}
    std::vector<Request> requests;

protected:
    void Raise(ToolWindow& window) override {
        Record("raise", window);
        ToolWindowPolicy::Raise(window);
    }
    void KeepInPlace(ToolWindow& window) override {
        Record("place", window);
        ToolWindowPolicy::KeepInPlace(window);
    }

private:
    void Record(const char* what, const ToolWindow& window) {
        Request request{std::string(what) + " " + window.windowTitle().toStdString(), {}};
        for (const ToolWindow* w : windows_) request.frames.push_back(w->frameGeometry().topLeft());
        requests.push_back(std::move(request));
    }
    std::vector<ToolWindow*> windows_;
};

class ToolWindowPolicyTest : public ::testing::Test {
protected:
    ToolWindowPolicyTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
        main.setGeometry(30, 40, 300, 220);
        main.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    ~ToolWindowPolicyTest() override {
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }

    std::vector<QPoint> Frames() const {
        std::vector<QPoint> frames;
        for (const ToolWindow* w : windows) frames.push_back(w->frameGeometry().topLeft());
        return frames;
    }
    // Shows a, b and c in that order, each at a place of its own; d stays hidden.
    void ShowThree() {
        int left = 360;
        for (Panel* w : {&a, &b, &c}) {
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            w->move(left, 300);
            left += 40;
        }
        QApplication::processEvents();
    }

    TempDir dir;
    RecordingDialogs dialogs;
    QMainWindow main;
    Panel a{"A", &main, "a_panel"}, b{"B", &main, "b_panel"}, c{"C", &main, "c_panel"}, d{"D", &main, "d_panel"};
    std::vector<ToolWindow*> windows{&a, &b, &c, &d};
    RecordingPolicy policy{main, windows};
};

}  // namespace

TEST_F(ToolWindowPolicyTest, BackFromFullScreenAllShiftFirstThenEachIsPlacedAndRaisedOnceLowestFirst) {
    ShowThree();
    const std::vector<QPoint> before = Frames();

    main.showFullScreen();
    QApplication::processEvents();
    policy.MainWindowMoved(200, 150);
    policy.MainWindowMoved(10, 5);
    EXPECT_EQ(Frames(), before) << "the windows stay where they are while the main window is full screen";
    EXPECT_TRUE(policy.requests.empty());

    main.showNormal();
    QApplication::processEvents();
    policy.MainWindowMoved(-190, -140);
    const std::vector<std::string> expected = {"place A", "place B", "place C", "raise A", "raise B", "raise C"};
    std::vector<std::string> got;
    for (const auto& r : policy.requests) got.push_back(r.what);
    EXPECT_EQ(got, expected);
    // The hidden window followed the corner as well.
    ASSERT_FALSE(policy.requests.empty());
    for (std::size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(policy.requests[0].frames[i], before[i] + QPoint(20, 15)) << i;

    // A move after that is a move, no new placing or raising.
    policy.requests.clear();
    policy.MainWindowMoved(5, 5);
    EXPECT_TRUE(policy.requests.empty());
}

TEST_F(ToolWindowPolicyTest, MinimisingTheMainWindowTakesTheOpenWindowsAlongAndRestoringBringsThemBack) {
    QAction item_a, item_b;
    item_a.setCheckable(true);
    item_b.setCheckable(true);
    a.AddToggle(&item_a);
    b.AddToggle(&item_b);
    ShowThree();
    // Minimised on its own it is still open, and comes back with the others.
    b.setWindowState(b.windowState() | Qt::WindowMinimized);
    QApplication::processEvents();
    const long long raised_before = c.Raised();

    FileReplacements writes(AppRegistrator->file());
    main.setWindowState(main.windowState() | Qt::WindowMinimized);
    for (const ToolWindow* w : windows) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
    EXPECT_TRUE(item_a.isChecked());
    EXPECT_TRUE(item_b.isChecked());
    EXPECT_EQ(writes.Count(), 1) << "the placements are kept in one write";
    int v = 0;
    for (const char* name : {"a_panel_left", "b_panel_top", "c_panel_width"})
        EXPECT_TRUE(AppRegistrator->FetchInt(name, &v)) << name;
    EXPECT_FALSE(AppRegistrator->FetchInt("d_panel_left", &v));

    main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
    for (const ToolWindow* w : {&a, &b, &c}) EXPECT_TRUE(w->ShownNormally()) << w->windowTitle().toStdString();
    EXPECT_FALSE(d.isVisible());
    EXPECT_GT(a.Raised(), raised_before);
    EXPECT_LT(a.Raised(), b.Raised());
    EXPECT_LT(b.Raised(), c.Raised());
    EXPECT_TRUE(item_a.isChecked());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ToolWindowPolicyTest, DeactivationKeepsEveryPlacementInOneWrite) {
    FileReplacements writes(AppRegistrator->file());
    policy.ApplicationDeactivated();
    EXPECT_EQ(writes.Count(), 0) << "no window was ever shown: nothing to keep";

    ShowThree();
    d.show();
    QApplication::processEvents();
    const int so_far = writes.Count();
    policy.ApplicationDeactivated();
    EXPECT_EQ(writes.Count(), so_far + 1);
    for (const ToolWindow* w : windows)
        for (const auto& [name, value] : w->PlacementValues()) {
            int stored = 0;
            EXPECT_TRUE(AppRegistrator->FetchInt(name, &stored)) << name;
            EXPECT_EQ(stored, value) << name;
        }

    // Hidden, each window keeps its own in one write.
    a.hide();
    EXPECT_EQ(writes.Count(), so_far + 2);
}
