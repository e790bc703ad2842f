// The tool windows' policy over a main window and a few tool windows
// offscreen: the stacking order it keeps, full screen (only the windows out
// of order raised, on the way in, on the way back and back from another
// program, and the keyboard given back; on the way back every window shifted
// as far as the main window's corner really moved before the ones opened or
// moved meanwhile are put in place), the main window's minimise taking the
// open windows along and its restore bringing them back in their order and to
// their frames however often, the placements kept in one write, and the
// program's modal windows (taken along where the window manager leaves them,
// given the keyboard by a restore that activates no window), boxes and
// progress window kept above the tool windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPoint>
#include <QTest>

#include "metainfo/meta_record_editor.h"
#include "placement/window_placement.h"
#include "platform/qt_dialog_service.h"
#include "services/progress_window.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "support/file_replacements.h"
#include "support/test_support.h"
#include "viewer/core/command_road.h"
#include "viewer/dialogs/running_win_form.h"
#include "viewer/dialogs/running_win_model.h"
#include "viewer/main_window/about_box.h"
#include "viewer/metainfo/meta_record_editor_form.h"
#include "viewer/widgets/tool_window.h"
#include "viewer/widgets/tool_window_policy.h"

// Failures show the points themselves.
void PrintTo(const QPoint& p, std::ostream* os) { *os << p.x() << "," << p.y(); }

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

// Records each request with where every window's frame stood at it, and
// plays a window manager's stacking of the program's windows: a window shown
// goes on top, and so does one raised; a test may restack them as a window
// manager does.
class RecordingPolicy : public ToolWindowPolicy {
public:
    struct Request {
        std::string what;  // "place" or "raise", then the window's caption
        std::vector<QPoint> frames;
    };

    RecordingPolicy(QWidget& main, std::vector<ToolWindow*> windows)
        : ToolWindowPolicy(main, windows, AppRegistrator, *AppMessaging), windows_(std::move(windows)),
          shows_(*this) {}

    std::vector<Request> requests;
    // The windows given the keyboard, by title.
    std::vector<std::string> keyboard;
    // The window manager's stacking, the bottom first.
    std::vector<const QWidget*> stacking;
    // What the window manager tells of the active window.
    bool some_window_active = true;
    // Whether the program is active (none: as the platform tells).
    std::optional<bool> program_active;

    using ToolWindowPolicy::Restack;

    void OnTop(const QWidget& window) {
        std::erase(stacking, &window);
        stacking.push_back(&window);
    }
    // The windows by title, the bottom first.
    std::vector<std::string> Stacking() const {
        std::vector<std::string> titles;
        for (const QWidget* w : stacking)
            if (w->isVisible()) titles.push_back(w->windowTitle().toStdString());
        return titles;
    }

protected:
    void Raise(ToolWindow& window) override {
        Record("raise", window);
        OnTop(window);
        ToolWindowPolicy::Raise(window);
    }
    void RaiseOther(QWidget& window) override {
        Record("raise", window);
        OnTop(window);
        ToolWindowPolicy::RaiseOther(window);
    }
    void KeepInPlace(ToolWindow& window) override {
        Record("place", window);
        ToolWindowPolicy::KeepInPlace(window);
    }
    void PlaceAfterMainWindowPut(ToolWindow& window) override {
        Record("put", window);
        ToolWindowPolicy::PlaceAfterMainWindowPut(window);
    }
    void PlaceBelow(QWidget& window, QWidget& sibling) override {
        Record("below", window);
        requests.back().what += " " + sibling.windowTitle().toStdString();
        // As a window manager that honours the sibling does.
        std::erase(stacking, &window);
        stacking.insert(std::find(stacking.begin(), stacking.end(), &sibling), &window);
    }
    void GiveKeyboard(QWidget& window) override {
        keyboard.push_back(window.windowTitle().toStdString());
        ToolWindowPolicy::GiveKeyboard(window);
    }
    bool SomeWindowActive() const override { return some_window_active; }
    bool ProgramActive() const override {
        return program_active ? *program_active : ToolWindowPolicy::ProgramActive();
    }
    std::vector<std::optional<std::size_t>> StackedAt(const std::vector<QWidget*>& windows) const override {
        std::vector<std::optional<std::size_t>> at(windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (const auto it = std::find(stacking.begin(), stacking.end(), windows[i]); it != stacking.end())
                at[i] = static_cast<std::size_t>(it - stacking.begin());
        return at;
    }

private:
    // Puts each window shown on top, as mapping it does.
    class Shows : public QObject {
    public:
        explicit Shows(RecordingPolicy& policy) : policy_(policy) { qApp->installEventFilter(this); }
        ~Shows() override { qApp->removeEventFilter(this); }
        Shows(const Shows&) = delete;
        Shows& operator=(const Shows&) = delete;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->isWindow())
                policy_.OnTop(*static_cast<QWidget*>(watched));
            return false;
        }

    private:
        RecordingPolicy& policy_;
    };

    void Record(const char* what, const QWidget& window) {
        Request request{std::string(what) + " " + window.windowTitle().toStdString(), {}};
        for (const ToolWindow* w : windows_) request.frames.push_back(w->frameGeometry().topLeft());
        requests.push_back(std::move(request));
    }
    std::vector<ToolWindow*> windows_;
    Shows shows_;
};

// The program's settings in a file of the test's own, from before the
// policy is made (it is handed the store) to after it is gone.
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

// Lets the event loop run what the policy left for it.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(1);
    }
}

// Waits until the platform tells window has the keyboard (a tool window's
// owner counts as active while the tool window is: this is the window itself).
bool HasTheKeyboard(const QWidget& window) {
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); });
}

class ToolWindowPolicyTest : public ::testing::Test {
protected:
    ToolWindowPolicyTest() {
        main.setGeometry(30, 40, 300, 220);
        main.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    }

    std::vector<QPoint> Frames() const {
        std::vector<QPoint> frames;
        for (const ToolWindow* w : windows) frames.push_back(w->frameGeometry().topLeft());
        return frames;
    }
    std::vector<std::string> Requests() const {
        std::vector<std::string> got;
        for (const auto& r : policy.requests) got.push_back(r.what);
        return got;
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
    TestSettings settings{dir};
    RecordingDialogs dialogs;
    QMainWindow main;
    Panel a{"A", &main, "a_panel"}, b{"B", &main, "b_panel"}, c{"C", &main, "c_panel"}, d{"D", &main, "d_panel"};
    std::vector<ToolWindow*> windows{&a, &b, &c, &d};
    RecordingPolicy policy{main, windows};
};

}  // namespace

TEST_F(ToolWindowPolicyTest, TheStackingOrderIsThePolicysShowsBringBacksAndActivationsPutAWindowOnTop) {
    EXPECT_TRUE(policy.Shown().empty());
    ShowThree();
    EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&a, &b, &c}));
    EXPECT_EQ(a.Policy(), &policy);

    a.BringBack();
    EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&b, &c, &a}));
    QApplication::setActiveWindow(&b);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&c, &a, &b}));

    // Below a window: the visible ones under it; a hidden one keeps its rank.
    c.hide();
    const auto frame = [](const ToolWindow& w) { return FrameRectOf(&w); };
    const std::vector<FormPlacement> below_b = policy.FramesBelow(b);
    ASSERT_EQ(below_b.size(), 1u);
    EXPECT_EQ(below_b[0].left, frame(a).left);
    EXPECT_TRUE(policy.FramesBelow(a).empty());
    c.show();
    EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&a, &b, &c}));

    // The tallest least height of the windows not shown, the asking one aside.
    d.setMinimumHeight(140);
    a.hide();
    a.setMinimumHeight(170);
    EXPECT_EQ(policy.TallestLeastNotShown(b), 170);
    EXPECT_EQ(policy.TallestLeastNotShown(a), 140);
}

// F11 and back with the window manager keeping the family's order: nothing
// raised (a raise may take the keyboard), the keyboard where it was. One
// that stacks it anew (in reverse): the fewest raises put it back in order,
// and the keyboard goes back. The way back follows the corner's real move.
TEST_F(ToolWindowPolicyTest, FullScreenRaisesOnlyWhatIsOutOfOrderAndTheWayBackFollowsTheCornersRealMove) {
    ShowThree();
    QApplication::setActiveWindow(&main);
    Settle();
    policy.requests.clear();
    const std::vector<QPoint> before = Frames();

    main.showFullScreen();
    Settle();
    EXPECT_TRUE(policy.requests.empty()) << "the window manager kept the order: nothing to raise";
    EXPECT_TRUE(policy.keyboard.empty());
    policy.MainWindowMoved(200, 150);
    policy.MainWindowMoved(10, 5);
    EXPECT_EQ(Frames(), before) << "the windows stay where they are while the main window is full screen";
    EXPECT_TRUE(policy.requests.empty());

    // Opened and moved while full screen: put in place on the way back.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    b.move(b.pos() + QPoint(0, 10));
    Settle();
    policy.requests.clear();
    std::vector<QPoint> moved = Frames();

    // Back at a corner 20, 15 further on; the notices add up to 10, 5 (the
    // main window was moved once without one, as a drag moves it). The
    // window manager stacked the main window over the two lowest.
    main.showNormal();
    main.setGeometry(50, 55, 300, 220);
    QApplication::setActiveWindow(&main);
    QApplication::processEvents();
    policy.stacking = {&a, &main, &b, &d, &c};
    policy.MainWindowMoved(-200, -150);
    Settle();
    // A and C stood where they stood: restored, not placed anew.
    const std::vector<std::string> expected = {"place B", "place D", "raise A", "raise B", "raise C", "raise D"};
    EXPECT_EQ(Requests(), expected);
    EXPECT_EQ(policy.Stacking(), (std::vector<std::string>{"", "A", "B", "C", "D"}));
    EXPECT_EQ(policy.keyboard, (std::vector<std::string>{main.windowTitle().toStdString()}))
        << "the keyboard goes back to the window that had it";
    // Every window followed the corner before any was placed (D, opened at
    // the work area's foot, is kept in it).
    ASSERT_FALSE(policy.requests.empty());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(policy.requests[0].frames[i], moved[i] + QPoint(20, 15)) << i;
    EXPECT_EQ(Frames()[0], before[0] + QPoint(20, 15));
    EXPECT_EQ(Frames()[2], before[2] + QPoint(20, 15));

    // A move after that is a move, no new placing or raising.
    policy.requests.clear();
    policy.MainWindowMoved(5, 5);
    Settle();
    EXPECT_TRUE(policy.requests.empty());
    EXPECT_EQ(Frames()[0], before[0] + QPoint(25, 20));
}

// A window manager that gives a raised window the keyboard after the policy
// gave it back (xfwm4, at F11): back again once for each such answer, and the
// answers put no window on top. The keyboard moves as the platform tells it
// (the focus window changes), and each step waits for what it is after.
TEST_F(ToolWindowPolicyTest, TheKeyboardGoesBackAgainAfterARaiseTheWindowManagerAnsweredLate) {
    main.setWindowTitle("M");
    ShowThree();
    main.activateWindow();
    ASSERT_TRUE(HasTheKeyboard(main));
    QCoreApplication::sendPostedEvents(&policy, QEvent::MetaCall);  // what the policy left for the event loop
    policy.requests.clear();
    policy.keyboard.clear();

    policy.stacking = {&a, &main, &b, &c};  // the main window over the lowest at full screen
    main.showFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !policy.keyboard.empty(); }));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"raise A", "raise B", "raise C"}));
    EXPECT_EQ(policy.keyboard, (std::vector<std::string>{"M"}));
    ASSERT_TRUE(HasTheKeyboard(main));

    b.activateWindow();  // the late answer to raising B
    ASSERT_TRUE(QTest::qWaitFor([&] { return policy.keyboard.size() == 2; }));
    EXPECT_EQ(policy.keyboard, (std::vector<std::string>{"M", "M"}));
    ASSERT_TRUE(HasTheKeyboard(main));
    EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&a, &b, &c}));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"raise A", "raise B", "raise C"}));

    // A click is the user's choice.
    QTest::mouseClick(&b, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return policy.Shown().back() == &b; }));
    EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&a, &c, &b}));
}

// Full screen entered from the maximised state goes back to it: the windows
// stand where they stood, and their places count from the maximised frame
// meanwhile.
TEST_F(ToolWindowPolicyTest, FromMaximisedAndBackTheWindowsStandWhereTheyStood) {
    main.showMaximized();
    Settle();
    ShowThree();
    const std::vector<QPoint> before = Frames();
    const std::optional<FormPlacement> frame = policy.MainFrame();
    ASSERT_TRUE(frame);
    main.setWindowState(main.windowState() | Qt::WindowFullScreen);
    Settle();
    policy.MainWindowMoved(-3, -4);
    const std::optional<FormPlacement> full_screen_frame = policy.MainFrame();
    ASSERT_TRUE(full_screen_frame);
    EXPECT_EQ(full_screen_frame->top, frame->top);
    EXPECT_EQ(full_screen_frame->height, frame->height);
    main.setWindowState(main.windowState() & ~Qt::WindowFullScreen);
    Settle();
    ASSERT_TRUE(main.isMaximized());
    policy.MainWindowMoved(3, 4);
    // (D, never shown, is kept in the work area.)
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Frames()[i], before[i]) << i;
}

namespace {

// Plays a window manager that frames like openbox: the main window with a
// handle at its foot, the tool windows with a thin border; nothing (as Qt
// may read it) while a window is hidden, minimised or full screen.
class OpenboxFrames {
public:
    OpenboxFrames() {
        SetFrameMarginsReader([](const QWidget* w) {
            if (!w->isVisible() || w->isMinimized() || w->isFullScreen()) return FrameMargins{};
            return w->windowType() == Qt::Tool ? FrameMargins{1, 20, 1, 1} : FrameMargins{1, 20, 1, 5};
        });
    }
    ~OpenboxFrames() { SetFrameMarginsReader({}); }
    OpenboxFrames(const OpenboxFrames&) = delete;
    OpenboxFrames& operator=(const OpenboxFrames&) = delete;
};

}  // namespace

// Minimised and restored again and again, full screen or not, each window
// comes back to its frame, and the place it stores is the same every time.
TEST_F(ToolWindowPolicyTest, MinimiseAndRestoreBringEachWindowBackToItsFrameEveryTime) {
    OpenboxFrames wm;
    // Places that keep the rules of a kept place: every title bar in sight.
    const QPoint places[] = {{360, 300}, {560, 300}, {360, 440}};
    for (int i = 0; i < 3; ++i) {
        Panel* w = std::vector<Panel*>{&a, &b, &c}[static_cast<std::size_t>(i)];
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        w->move(places[i]);
    }
    QApplication::processEvents();
    const auto frames = [&] {
        std::vector<QPoint> at;
        for (const ToolWindow* w : {&a, &b, &c}) at.push_back({FrameRectOf(w).left, FrameRectOf(w).top});
        return at;
    };
    const auto stored = [&] {
        std::vector<int> values;
        for (const char* name : {"a_panel_left", "a_panel_top", "b_panel_left", "b_panel_top", "c_panel_left",
                                 "c_panel_top"}) {
            int v = 0;
            EXPECT_TRUE(AppRegistrator->FetchInt(name, &v)) << name;
            values.push_back(v);
        }
        return values;
    };
    const std::vector<QPoint> before = frames();
    for (const bool full_screen : {true, false}) {
        SCOPED_TRACE(full_screen ? "full screen" : "normal");
        if (full_screen) main.showFullScreen();
        QApplication::processEvents();
        std::vector<int> first;
        for (int cycle = 0; cycle < 4; ++cycle) {
            SCOPED_TRACE(cycle);
            main.setWindowState(main.windowState() | Qt::WindowMinimized);
            QApplication::processEvents();
            ASSERT_FALSE(a.isVisible());
            if (cycle == 0) first = stored();
            EXPECT_EQ(stored(), first);
            main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
            QApplication::processEvents();
            EXPECT_EQ(frames(), before);
            EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&a, &b, &c}));
        }
        if (full_screen) {
            main.showNormal();
            QApplication::processEvents();
            policy.MainWindowMoved(0, 0);
            EXPECT_EQ(frames(), before);
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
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
    // B and C hide most of the title bar below: a kept place would move them.
    const std::vector<QPoint> before = Frames();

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
    EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&a, &b, &c})) << "in the order they stood";
    EXPECT_EQ(Frames(), before) << "where they stood";
    EXPECT_TRUE(item_a.isChecked());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ToolWindowPolicyTest, DeactivationKeepsTheVisibleWindowsPlacementsInOneWrite) {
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

    // Hidden, each window keeps its own in one write; deactivation leaves
    // it alone then (its frame is no longer known for sure).
    a.hide();
    EXPECT_EQ(writes.Count(), so_far + 2);
    int top = 0;
    ASSERT_TRUE(AppRegistrator->FetchInt("a_panel_top", &top));
    a.move(a.pos() + QPoint(0, 30));
    policy.ApplicationDeactivated();
    int now = 0;
    EXPECT_TRUE(AppRegistrator->FetchInt("a_panel_top", &now));
    EXPECT_EQ(now, top);
}

namespace {

// The order in which the program's windows were raised (the offscreen
// platform, with no stacking of its own, still tells each raise).
class RaiseLog : public QObject {
public:
    RaiseLog() { qApp->installEventFilter(this); }
    ~RaiseLog() override { qApp->removeEventFilter(this); }
    RaiseLog(const RaiseLog&) = delete;
    RaiseLog& operator=(const RaiseLog&) = delete;
    // The windows raised, by title, in the order of their last raise.
    std::vector<std::string> Order() const { return order_; }
    void Clear() { order_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange && watched->isWidgetType()) {
            const auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow()) {
                const std::string title = w->windowTitle().toStdString();
                order_.erase(std::remove(order_.begin(), order_.end(), title), order_.end());
                order_.push_back(title);
            }
        }
        return false;
    }

private:
    std::vector<std::string> order_;
};

class NoInterpreter final : public viewer::CommandRoad::Interpreter {
public:
    bool ExecuteCommand(const std::string&, std::string*) override { return true; }
    void LogCommand(const std::string&, const std::string&, bool) override {}
};
class NoMirror final : public viewer::CommandRoad::Mirror {
public:
    bool CategoryTicked(MirrorCategory) const override { return false; }
    void ForwardCommand(const std::string&, const std::string&) override {}
};

}  // namespace

// Each kind of modal window of the program, open while the main window is
// minimised and restored (normal and full screen): the window manager took it
// away with its owner (and does not bring back one whose owner was hidden
// meanwhile) and the program heard of it first, or the window manager left it
// on screen (kwin) or told of it later, and the program took it along; it
// comes back mapped, above every tool window, with the keyboard.
TEST_F(ToolWindowPolicyTest, EveryModalWindowComesBackOnTopWithTheKeyboardAfterAMinimise) {
    NoInterpreter interpreter;
    NoMirror mirror;
    viewer::CommandRoad road(interpreter, mirror, *AppMessaging);
    dialogs::RunningWinModel running_win(nullptr);
    std::vector<ip::KnownPrivateCreatorItem> reservations;
    metainfo::MetaRecordEditor record;
    record.reservations = &reservations;
    metainfo::LoadRecordIntoEditor({2, "0x0010:0x0010", 1, "v"}, &record);

    struct Kind {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Kind kinds[] = {
        {"the record editor, the main window's",
         [&] { return std::make_unique<TMetaRecordEditorForm>(record, &main); }},
        {"the record editor of a tool window", [&] { return std::make_unique<TMetaRecordEditorForm>(record, &c); }},
        {"a box", [] {
             return std::unique_ptr<QWidget>(
                 platform::MakeMessageBox(platform::MessageKind::Warning, "Look", platform::Buttons::Ok).release());
         }},
        {"a parameter dialog", [&] { return std::make_unique<TRunningWinForm>(running_win, road, &main, nullptr); }},
        {"a file dialog", [] {
             return std::unique_ptr<QWidget>(
                 platform::MakeFileDialog(platform::FileDialogKind::Open, "", {}, 0).release());
         }},
        {"the about box", [&] { return std::make_unique<TAboutBox>(&main); }},
    };
    ShowThree();
    RaiseLog raises;
    for (const bool full_screen : {false, true}) {
        if (full_screen) main.showFullScreen();
        Settle();
        for (const Kind& kind : kinds) {
            for (const bool heard_first : {true, false}) {
                SCOPED_TRACE(std::string(kind.name) + (full_screen ? ", full screen" : ", normal") +
                             (heard_first ? ", the window manager's minimise heard first" : ", taken along"));
                QApplication::setActiveWindow(&main);
                const std::unique_ptr<QWidget> modal = kind.make();
                modal->setWindowModality(Qt::ApplicationModal);
                modal->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(modal.get()));
                ASSERT_EQ(QApplication::activeModalWidget(), modal.get());

                // What the window manager does to the main window's own windows.
                if (heard_first) modal->setWindowState(modal->windowState() | Qt::WindowMinimized);
                main.setWindowState(main.windowState() | Qt::WindowMinimized);
                QApplication::processEvents();
                ASSERT_FALSE(c.isVisible());
                EXPECT_TRUE(modal->isMinimized()) << "it does not stay alone on screen";
                QApplication::setActiveWindow(nullptr);
                raises.Clear();

                main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
                QApplication::setActiveWindow(&main);
                Settle();
                EXPECT_TRUE(c.ShownNormally());
                EXPECT_TRUE(modal->isVisible());
                EXPECT_FALSE(modal->isMinimized());
                EXPECT_EQ(QApplication::activeWindow(), modal.get());
                const std::vector<std::string> order = raises.Order();
                ASSERT_FALSE(order.empty());
                EXPECT_EQ(order.back(), modal->windowTitle().toStdString()) << "raised after every tool window";
                EXPECT_NE(std::find(order.begin(), order.end(), "C"), order.end());
                modal->hide();
            }
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A restore the window manager answers by activating no window (a restore
// by mapping, under metacity, marco or kwin): the modal window the program
// waits for gets the keyboard; with another program's window active, that
// one keeps it.
TEST_F(ToolWindowPolicyTest, ARestoreThatActivatesNoWindowGivesTheModalWindowTheKeyboard) {
    ShowThree();
    TAboutBox about(&main);
    about.setWindowModality(Qt::ApplicationModal);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const std::string about_title = about.windowTitle().toStdString();
    for (const bool another_active : {false, true}) {
        SCOPED_TRACE(another_active ? "another program's window active" : "no window active");
        main.setWindowState(main.windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
        QApplication::setActiveWindow(nullptr);
        Settle();
        policy.program_active = false;
        policy.keyboard.clear();
        policy.some_window_active = another_active;

        main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
        Settle();
        EXPECT_TRUE(about.isVisible());
        EXPECT_FALSE(about.isMinimized());
        if (another_active) {
            EXPECT_TRUE(policy.keyboard.empty());
        } else {
            EXPECT_EQ(policy.keyboard, (std::vector<std::string>{about_title}));
            EXPECT_EQ(QApplication::activeWindow(), &about);
        }
        policy.program_active.reset();
    }
}

// A box nobody waits for and the progress window stay above the tool
// windows: over one shown or activated later, and over those a restore
// brings back; they are not given the keyboard.
TEST_F(ToolWindowPolicyTest, BoxesNobodyWaitsForAndTheProgressWindowStayAboveTheToolWindows) {
    a.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    std::unique_ptr<QMessageBox> box =
        platform::MakeMessageBox(platform::MessageKind::Error, "Settings are not kept", platform::Buttons::Ok);
    box->setWindowModality(Qt::NonModal);
    box->show();
    TProgressWindow progress(&main);
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    RaiseLog raises;
    QApplication::setActiveWindow(&main);

    const auto on_top = [&](const char* what) {
        SCOPED_TRACE(what);
        Settle();
        const std::vector<std::string> order = raises.Order();
        ASSERT_GE(order.size(), 2u);
        std::vector<std::string> top(order.end() - 2, order.end());
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"Action in progress", box->windowTitle().toStdString()}));
        // (The offscreen platform activates every window shown.)
        EXPECT_NE(QApplication::activeWindow(), box.get()) << "not given the keyboard";
        EXPECT_NE(QApplication::activeWindow(), &progress);
        raises.Clear();
    };
    b.show();
    on_top("a tool window shown");
    QApplication::setActiveWindow(&a);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    QApplication::setActiveWindow(&main);
    on_top("a tool window activated");
    main.setWindowState(main.windowState() | Qt::WindowMinimized);
    QApplication::processEvents();
    main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
    QApplication::setActiveWindow(&main);
    on_top("the tool windows brought back");
    for (const std::string& w : policy.keyboard) {
        EXPECT_NE(w, box->windowTitle().toStdString());
        EXPECT_NE(w, progress.windowTitle().toStdString());
    }
}

// A long operation's progress window had the keyboard when the main window
// was minimised (the operation runs on, hearing the window system at each
// report): back, it is on top and has the keyboard again, whatever window
// the window manager activated. Had the main window the keyboard, the
// progress window is not given it.
// A modal window closed with the keyboard gives it back to the window that
// had it when the window opened (a record editor opened from a tool window
// goes back there, not to the main window, its owner); closed while another
// program is active, it moves no keyboard.
TEST_F(ToolWindowPolicyTest, AModalWindowClosedGivesTheKeyboardBackToTheWindowItWasOpenedFrom) {
    ShowThree();
    for (const bool program_active : {true, false}) {
        SCOPED_TRACE(program_active ? "the program active" : "another program active");
        b.activateWindow();
        ASSERT_TRUE(HasTheKeyboard(b));
        QCoreApplication::sendPostedEvents(&policy, QEvent::MetaCall);
        std::unique_ptr<QMessageBox> box =
            platform::MakeMessageBox(platform::MessageKind::Question, "Change it?", platform::Buttons::YesNo);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        ASSERT_TRUE(HasTheKeyboard(*box));
        QCoreApplication::sendPostedEvents(&policy, QEvent::MetaCall);
        policy.keyboard.clear();
        policy.program_active = program_active;
        box->hide();
        policy.program_active.reset();
        if (program_active) {
            EXPECT_EQ(policy.keyboard, (std::vector<std::string>{"B"}));
            EXPECT_TRUE(HasTheKeyboard(b));
            EXPECT_EQ(policy.Shown(), (std::vector<ToolWindow*>{&a, &c, &b})) << "B went on top by the user's choice";
        } else {
            EXPECT_TRUE(policy.keyboard.empty());
        }
    }
}

// A box the user minimised stays so: the keyboard going back and forth puts
// the family in order without bringing it back, and so does the main window's
// minimise and restore.
TEST_F(ToolWindowPolicyTest, ABoxTheUserMinimisedStaysAwayAtFocusChangesAndAfterARestore) {
    ShowThree();
    std::unique_ptr<QMessageBox> box =
        platform::MakeMessageBox(platform::MessageKind::Error, "Settings are not kept", platform::Buttons::Ok);
    box->setWindowModality(Qt::NonModal);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    box->setWindowState(box->windowState() | Qt::WindowMinimized);
    for (QWidget* w : std::initializer_list<QWidget*>{&a, &main, &b, &main}) {
        w->activateWindow();
        ASSERT_TRUE(HasTheKeyboard(*w));
        QCoreApplication::sendPostedEvents(&policy, QEvent::MetaCall);
        EXPECT_TRUE(box->isMinimized()) << w->windowTitle().toStdString();
    }
    main.setWindowState(main.windowState() | Qt::WindowMinimized);
    QApplication::processEvents();
    main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
    main.activateWindow();
    ASSERT_TRUE(HasTheKeyboard(main));
    QCoreApplication::sendPostedEvents(&policy, QEvent::MetaCall);
    EXPECT_TRUE(a.isVisible()) << "the tool windows came back";
    EXPECT_TRUE(box->isMinimized()) << "the box did not";
}

TEST_F(ToolWindowPolicyTest, TheProgressWindowThatHadTheKeyboardGetsItBackAfterAMinimise) {
    ShowThree();
    TProgressWindow progress(&main);
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    const std::string title = progress.windowTitle().toStdString();
    RaiseLog raises;
    for (const bool progress_had_it : {true, false}) {
        SCOPED_TRACE(progress_had_it ? "the progress window had the keyboard" : "the main window had it");
        QWidget& had = progress_had_it ? static_cast<QWidget&>(progress) : main;
        had.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&had));
        Settle();
        main.setWindowState(main.windowState() | Qt::WindowMinimized);
        progress.setWindowState(progress.windowState() | Qt::WindowMinimized);  // the window manager's
        QApplication::setActiveWindow(nullptr);
        QApplication::processEvents();
        raises.Clear();
        policy.keyboard.clear();

        main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
        QApplication::setActiveWindow(&main);
        Settle();
        EXPECT_TRUE(progress.isVisible());
        EXPECT_FALSE(progress.isMinimized());
        const std::vector<std::string> order = raises.Order();
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.back(), title) << "raised after every tool window";
        if (progress_had_it) {
            // (The offscreen platform activates each tool window raised: the
            // keyboard goes back to it after each.)
            ASSERT_FALSE(policy.keyboard.empty());
            for (const std::string& given : policy.keyboard) EXPECT_EQ(given, title);
            EXPECT_EQ(QApplication::activeWindow(), &progress);
        } else {
            EXPECT_TRUE(std::find(policy.keyboard.begin(), policy.keyboard.end(), title) == policy.keyboard.end());
            EXPECT_EQ(QApplication::activeWindow(), &main);
        }
    }
}

// Back from another program in full screen, the window manager may have
// stacked the main window's windows anew (openbox: in reverse, the modal
// window lowest): the fewest raises put them in their order, the modal window
// over them and with the keyboard.
TEST_F(ToolWindowPolicyTest, ComingBackFromAnotherProgramInFullScreenRestacksTheWindowsInTheirOrder) {
    ShowThree();
    // (The offscreen platform activates each window shown, C last.)
    Settle();
    main.showFullScreen();
    Settle();
    b.BringBack();
    Settle();
    TAboutBox about(&main);
    about.setWindowModality(Qt::ApplicationModal);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QApplication::setActiveWindow(&about);
    Settle();
    ASSERT_EQ(QApplication::activeWindow(), &about);
    policy.requests.clear();
    policy.keyboard.clear();
    const std::string about_title = about.windowTitle().toStdString();
    ASSERT_EQ(policy.stacking.front(), &main);

    // What the window manager did meanwhile (the main window stays lowest),
    // and what the platform tells when the user comes back from another
    // program.
    std::reverse(policy.stacking.begin() + 1, policy.stacking.end());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    Settle();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"raise C", "raise B", "raise " + about_title}));
    EXPECT_EQ(policy.Stacking(), (std::vector<std::string>{"", "A", "C", "B", about_title}));
    EXPECT_EQ(policy.keyboard, (std::vector<std::string>{about_title}));

    // The order kept: nothing raised, the keyboard left alone.
    about.hide();
    main.showNormal();
    Settle();
    policy.requests.clear();
    policy.keyboard.clear();
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    Settle();
    EXPECT_TRUE(policy.requests.empty());
    EXPECT_TRUE(policy.keyboard.empty());
}

// While another program is active, a window manager may stack the family
// anew (openbox, leaving full screen's layer: in reverse, the modal window
// lowest): it is put in order below the other program's windows, each window
// directly below the next one, never raised, the keyboard left alone; a
// family in order is left as it is, and one the window manager will not put
// in order is asked a few times only.
TEST_F(ToolWindowPolicyTest, WhileAnotherProgramIsActiveTheFamilyIsPutInOrderWithoutRaises) {
    ShowThree();
    Settle();
    main.showFullScreen();
    Settle();
    TAboutBox about(&main);
    about.setWindowModality(Qt::ApplicationModal);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    Settle();
    const std::string about_title = about.windowTitle().toStdString();
    ASSERT_EQ(policy.Stacking(), (std::vector<std::string>{"", "A", "B", "C", about_title}));
    policy.requests.clear();
    policy.keyboard.clear();

    policy.program_active = false;
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    Settle();
    EXPECT_TRUE(policy.requests.empty());  // in order: nothing asked
    std::reverse(policy.stacking.begin() + 1, policy.stacking.end());
    policy.Restack();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"below C " + about_title, "below B C", "below A B"}));
    EXPECT_EQ(policy.Stacking(), (std::vector<std::string>{"", "A", "B", "C", about_title}));
    EXPECT_TRUE(policy.keyboard.empty());

    // A window manager that keeps its own order is asked twice, then no more.
    for (int round = 0; round < 4; ++round) {
        std::reverse(policy.stacking.begin() + 1, policy.stacking.end());
        policy.Restack();
    }
    EXPECT_EQ(std::count_if(policy.requests.begin(), policy.requests.end(),
                            [](const auto& r) { return r.what.rfind("below A", 0) == 0; }),
              2);
    for (const auto& r : policy.requests) EXPECT_EQ(r.what.rfind("raise", 0), std::string::npos) << r.what;

    // Minimised meanwhile: nothing.
    policy.requests.clear();
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    main.showMinimized();
    Settle();
    std::reverse(policy.stacking.begin() + 1, policy.stacking.end());
    policy.Restack();
    EXPECT_TRUE(std::none_of(policy.requests.begin(), policy.requests.end(),
                             [](const auto& r) { return r.what.rfind("below", 0) == 0; }));
}

// The main window put in a part of the screen over the windows beside it:
// each shown one, the lowest first, goes to the nearest place clear of it;
// not while the main window is full screen.
TEST_F(ToolWindowPolicyTest, APutInAScreenPartTakesTheShownWindowsOffTheMainWindowLowestFirst) {
    ShowThree();
    main.setGeometry(300, 250, 300, 220);
    QApplication::processEvents();
    policy.requests.clear();
    policy.MainWindowPutInScreenPart();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"put A", "put B", "put C"}));
    const QRect main_frame = main.frameGeometry();
    for (const ToolWindow* w : {&a, &b, &c}) {
        const FormPlacement f = FrameRectOf(w);
        EXPECT_FALSE(main_frame.intersects(QRect(f.left, f.top, f.width, f.height))) << w->windowTitle().toStdString();
    }
    EXPECT_FALSE(d.isVisible());

    main.showFullScreen();
    QApplication::processEvents();
    policy.requests.clear();
    policy.MainWindowPutInScreenPart();
    EXPECT_TRUE(policy.requests.empty());
}
