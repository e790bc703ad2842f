// The Qt side of placing windows on the offscreen primary screen, whose
// windows get a frame only when shown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "placement/window_placement.h"

TEST(KeepFormInWorkArea, MovesANormalWindowBackAndLeavesAMaximisedOneAlone) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget form;
    form.resize(200, 100);
    form.move(area.x() + area.width() - 50, -30);
    form.show();
    KeepFormInWorkArea(&form);
    EXPECT_EQ(form.frameGeometry().left(), area.x() + area.width() - form.frameGeometry().width());
    EXPECT_EQ(form.frameGeometry().top(), area.y());

    QWidget maximised;
    maximised.move(-40, -40);
    maximised.showMaximized();
    const QPoint before = maximised.pos();
    KeepFormInWorkArea(&maximised);
    EXPECT_EQ(maximised.pos(), before);
}


// Placed only: no stay-on-top hint, which would keep it above other programs.
TEST(PlaceDialogAtCursor, PutsTheDialogAtTheCursorWhollyInside) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        QPoint cursor;
    } cases[] = {
        {"in the middle", area.center()},
        {"at the lower right corner", area.bottomRight()},
        {"beyond the top left", area.topLeft() - QPoint(50, 50)},
    };
    for (const auto& c : cases) {
        QWidget dialog(nullptr, Qt::Dialog);
        dialog.resize(300, 200);
        PlaceDialogAtCursor(&dialog, c.cursor);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.what;
        const QRect frame = dialog.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << c.what;
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.what;
        if (area.contains(QRect(c.cursor, QSize(320, 220)))) {
            EXPECT_EQ(frame.topLeft(), c.cursor) << c.what;
        }
    }
}

namespace {

constexpr FrameMargins kOpenbox{1, 20, 1, 1};

std::string Text(const QPoint& p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// Plays a window manager that frames every shown window (or only the one
// given) late: until `after_ms` from the window's first exposure it reports
// `passing`, then a usual frame. The clock starts at the exposure, not at the
// show, so a loaded machine that exposes late still sees the passing frame.
class SlowWindowManager : public QObject {
public:
    SlowWindowManager(FrameMargins passing, int after_ms, const QWidget* only = nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        SetFrameMarginsReader([=, this](const QWidget* w) {
            if (!w->isVisible()) return FrameMargins{};
            if (only && w != only) return kOpenbox;
            const auto exposed = exposed_.find(w->windowHandle());
            const bool late = exposed == exposed_.end() || exposed->second.elapsed() < after_ms;
            return late ? passing : kOpenbox;
        });
    }
    ~SlowWindowManager() override {
        SetFrameMarginsReader({});
        QCoreApplication::instance()->removeEventFilter(this);
    }
    SlowWindowManager(const SlowWindowManager&) = delete;
    SlowWindowManager& operator=(const SlowWindowManager&) = delete;

protected:
    // Ahead of the window's own filters: the clock runs before any keeper
    // reads the frame at the exposure.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed())
                if (const auto [at, first] = exposed_.try_emplace(window); first) at->second.start();
        return false;
    }

private:
    std::map<const QWindow*, QElapsedTimer> exposed_;
};

// Waits for the window's client area to reach at, long enough for a loaded
// machine, then a little more, so a later move away shows too.
bool EndsAt(const QWidget& window, const QPoint& at) {
    (void)QTest::qWaitFor([&] { return window.geometry().topLeft() == at; }, 15000);
    QTest::qWait(300);
    return window.geometry().topLeft() == at;
}

const struct {
    const char* what;
    FrameMargins passing;
    int after_ms;
} kSlowFrames[] = {
    {"framed at once", kOpenbox, 0},
    {"framed 1.5 s after it is shown", {}, 1500},
    {"first a frame not sized yet", {0, 0, -197, -74}, 800},
    {"first a frame without its left and top", {0, 0, 2, 21}, 800},
};

}  // namespace

// A rule that reads the window's own frame (its right edge at 700) is asked
// again until the real frame is there, however late it comes.
TEST(FramePlaceKeeper, AWindowFramedLateEndsWhereItsRulePutsItsRealFrame) {
    for (const auto& c : kSlowFrames) {
        SlowWindowManager wm(c.passing, c.after_ms);
        QWidget window(nullptr, Qt::Tool);
        window.resize(200, 100);
        MoveFrameTo(&window, [&window] { return QPoint(700 - FrameRectOf(&window).width, 200); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.what;
        // The frame is 202 wide: its left at 498, the client inside it.
        const QPoint client(499, 220);
        EXPECT_TRUE(EndsAt(window, client)) << c.what << ": " << Text(window.geometry().topLeft());
        EXPECT_EQ(window.size(), QSize(200, 100)) << c.what;
    }
}

// A move to a point made while the frame is still passing (the program's
// own) is where the frame ends, not the first rule's place.
TEST(FramePlaceKeeper, AMoveMadeBeforeTheRealFrameIsKept) {
    SlowWindowManager wm({0, 0, 2, 21}, 800);
    QWidget window(nullptr, Qt::Tool);
    window.resize(200, 100);
    MoveFrameTo(&window, [] { return QPoint(300, 200); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MoveFrameTo(&window, 50, 60);
    EXPECT_TRUE(EndsAt(window, QPoint(51, 80))) << Text(window.geometry().topLeft());
}

// A window still placed by its rule goes where the rule says now when asked
// again (a tool window following the main window, whose frame the rule
// reads): not by an offset from a place reckoned with a frame not known yet.
// One put at a point has no rule to ask.
TEST(FramePlaceKeeper, ARuleStillInChargeIsAskedAgainAndAPointIsNot) {
    SlowWindowManager wm({0, 0, 2, 21}, 800);
    int left = 300;
    QWidget ruled(nullptr, Qt::Tool), fixed(nullptr, Qt::Tool);
    ruled.resize(200, 100);
    fixed.resize(200, 100);
    MoveFrameTo(&ruled, [&left] { return QPoint(left, 200); });
    MoveFrameTo(&fixed, 300, 400);
    for (QWidget* w : {&ruled, &fixed}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    left = 340;
    EXPECT_TRUE(PlaceByRuleAgain(&ruled));
    EXPECT_FALSE(PlaceByRuleAgain(&fixed));
    EXPECT_TRUE(EndsAt(ruled, QPoint(341, 220))) << Text(ruled.geometry().topLeft());
    EXPECT_TRUE(EndsAt(fixed, QPoint(301, 420))) << Text(fixed.geometry().topLeft());
    QWidget none(nullptr, Qt::Tool);
    EXPECT_FALSE(PlaceByRuleAgain(&none));
    EXPECT_FALSE(PlaceByRuleAgain(nullptr));
}

// The place may rest on another window's passing frame: the rule is asked
// again when that frame changes, until the user moves the window.
TEST(FramePlaceKeeper, ARuleOnAnotherWindowsFrameIsAskedAgainUntilTheUserMovesTheWindow) {
    QWidget main;
    SlowWindowManager wm({0, 0, 2, 21}, 800, &main);
    main.resize(300, 200);
    MoveFrameTo(&main, 100, 100);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QWidget tool(nullptr, Qt::Tool);
    tool.resize(200, 100);
    // Beside the main window's frame, level with its client area.
    MoveFrameTo(&tool, [&] {
        const FormPlacement frame = FrameRectOf(&main);
        return QPoint(frame.left + frame.width, main.geometry().top());
    });
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    // The main window framed at last: its frame from 100,100, 302 wide, its
    // client area at 101,120; the tool window's frame at 402,120.
    EXPECT_TRUE(EndsAt(main, QPoint(101, 120))) << Text(main.geometry().topLeft());
    EXPECT_TRUE(EndsAt(tool, QPoint(403, 140))) << Text(tool.geometry().topLeft());

    tool.setGeometry(100, 150, 250, 100);
    main.resize(350, 200);
    QTest::qWait(300);
    EXPECT_EQ(tool.geometry(), QRect(100, 150, 250, 100));
}

// A window leaving full screen is placed once the window manager framed it
// again, with its frame's margins: not before, once only, by the newest call.
TEST(WhenNormalAndFramed, WaitsForTheFrameAndRunsTheNewestCallOnce) {
    bool framed = false;
    SetFrameMarginsReader([&](const QWidget* w) { return framed && w->isVisible() ? kOpenbox : FrameMargins{}; });
    QWidget window;
    window.resize(300, 200);
    window.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showNormal();
    std::vector<std::string> ran;
    const auto record = [&](const char* which) {
        return [&ran, which](const FrameMargins& m) {
            ran.push_back(std::string(which) + " " + std::to_string(m.left) + "," + std::to_string(m.top));
        };
    };
    WhenNormalAndFramed(&window, record("first"));
    WhenNormalAndFramed(&window, record("second"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty());
    framed = true;
    window.move(window.pos() + QPoint(1, 1));  // the window manager's word comes with a move
    for (QElapsedTimer t; !t.isValid() || (ran.empty() && t.elapsed() < 1000);) {
        if (!t.isValid()) t.start();
        QTest::qWait(5);
    }
    QTest::qWait(50);
    EXPECT_EQ(ran, std::vector<std::string>{"second 1,20"});

    // Normal and framed already: at once.
    WhenNormalAndFramed(&window, record("third"));
    EXPECT_EQ(ran.back(), "third 1,20");
    SetFrameMarginsReader(nullptr);
}

// A window manager slower than any clock the program could pick: the place
// waits for its word, however long (past the two seconds a fallback once
// gave up after, with the old margins).
TEST(WhenNormalAndFramed, NoClockDecidesWhileTheWindowManagerHasNotAnswered) {
    SetFrameMarginsReader([](const QWidget*) { return FrameMargins{}; });
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool ran = false;
    WhenNormalAndFramed(&window, [&](const FrameMargins&) { ran = true; });
    QTest::qWait(2500);
    EXPECT_FALSE(ran);
    SetFrameMarginsReader([](const QWidget* w) { return w->isVisible() ? kOpenbox : FrameMargins{}; });
    window.move(window.pos() + QPoint(1, 1));  // the word comes with a move
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
    SetFrameMarginsReader(nullptr);
}

// A window gone before its frame came: nothing runs.
TEST(WhenNormalAndFramed, NothingRunsForAWindowGoneMeanwhile) {
    SetFrameMarginsReader([](const QWidget*) { return FrameMargins{}; });
    bool ran = false;
    {
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        WhenNormalAndFramed(&window, [&](const FrameMargins&) { ran = true; });
    }
    QTest::qWait(50);
    EXPECT_FALSE(ran);
    SetFrameMarginsReader(nullptr);
}
