// The observer list: every notice reaches the windows in their order, the
// overlay goes to the first window that owns the mode, a window removed
// during a notice hears nothing more, and unsaved changes of any window count.
#include "viewer/core/tool_window_observer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using viewer::MouseMode;

// Checks how a list of tool windows passes notices on, using fake windows that write into one
// shared log. A test adds windows by pointer, sends notices through the list and compares the log,
// whose order shows who was called and when. Overlay requests are logged before they are answered,
// so the log also tells how far the list went on asking. The windows keep a reference to the log,
// which therefore has to outlive them.
struct Window : viewer::ToolWindowObserver {
    Window(std::string name, std::vector<std::string>& log, MouseMode owns) : name(std::move(name)), log(log), owns(owns) {}
    void ImageReplaced() override {
        log.push_back(name + " replaced");
        // An empty std::function throws when called, so windows without a hook skip it. The hook
        // runs after the log line, so the window's own entry precedes whatever the hook does.
        if (on_replaced) on_replaced();
    }
    void PixelValuesChanged() override { log.push_back(name + " values"); }
    void ImageGeometryChanged() override { log.push_back(name + " geometry"); }
    void EnableWindow(bool on) override { log.push_back(name + (on ? " on" : " off")); }
    bool DrawOverlay(MouseMode mode, viewer::OverlayCanvas&) override {
        log.push_back(name + " asked");
        return mode == owns;
    }
    std::string name;
    std::vector<std::string>& log;
    MouseMode owns;
    std::function<void()> on_replaced;
};

// Enough to call DrawOverlay with, since the fake windows ignore the canvas.
struct NoCanvas : viewer::OverlayCanvas {
    void DrawImageRect(int, int, int, int) override {}
};

// The order is by notice, then by window: both windows hear of one change before the next is sent.
TEST(ToolWindowObservers, NoticesGoToEveryWindowInOrder) {
    std::vector<std::string> log;
    Window a("a", log, MouseMode::HistogramOptimization), b("b", log, MouseMode::Cropping);
    viewer::ToolWindowObservers list;
    list.Add(&a);
    list.Add(&b);
    list.ImageReplaced();
    list.PixelValuesChanged();
    list.ImageGeometryChanged();
    list.EnableWindows(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a replaced", "b replaced", "a values", "b values", "a geometry",
                                             "b geometry", "a off", "b off"}));
}

// The asking stops at the first window that answers true: one entry for a's mode, two for b's, and
// two for Panning, which neither owns and which returns false.
TEST(ToolWindowObservers, TheOverlayIsTheFirstOwnersOnly) {
    std::vector<std::string> log;
    Window a("a", log, MouseMode::HistogramOptimization), b("b", log, MouseMode::Cropping);
    viewer::ToolWindowObservers list;
    list.Add(&a);
    list.Add(&b);
    NoCanvas canvas;
    EXPECT_TRUE(list.DrawOverlay(MouseMode::HistogramOptimization, canvas));
    EXPECT_TRUE(list.DrawOverlay(MouseMode::Cropping, canvas));
    EXPECT_FALSE(list.DrawOverlay(MouseMode::Panning, canvas));
    EXPECT_EQ(log, (std::vector<std::string>{"a asked", "a asked", "b asked", "a asked", "b asked"}));
}

TEST(ToolWindowObservers, AWindowRemovedDuringANoticeHearsNoMore) {
    std::vector<std::string> log;
    Window a("a", log, MouseMode::Panning), b("b", log, MouseMode::Panning);
    viewer::ToolWindowObservers list;
    list.Add(&a);
    list.Add(&b);
    // b stands behind a, so it leaves the list while ImageReplaced is still under way and before
    // its own turn.
    a.on_replaced = [&] { list.Remove(&b); };
    list.ImageReplaced();
    list.PixelValuesChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"a replaced", "a values"}));
    EXPECT_EQ(list.size(), 1u);
}

// The discard question asks the list: a later window's changes count as
// much as the first one's, and each kind is asked on its own.
TEST(ToolWindowObservers, UnsavedChangesOfAnyWindowCount) {
    // Overrides the two questions alone; the notices keep the base class's behaviour.
    struct Holder : viewer::ToolWindowObserver {
        bool data = false, dataset = false;
        bool HoldsImageDataChanges() const override { return data; }
        bool HoldsDatasetChanges() const override { return dataset; }
    };
    Holder a, b;
    viewer::ToolWindowObservers list;
    EXPECT_FALSE(list.AnyHoldsImageDataChanges());
    list.Add(&a);
    list.Add(&b);
    EXPECT_FALSE(list.AnyHoldsImageDataChanges());
    EXPECT_FALSE(list.AnyHoldsDatasetChanges());
    // Set on the second window, so a list that asked the first alone would fail here.
    b.data = true;
    EXPECT_TRUE(list.AnyHoldsImageDataChanges());
    EXPECT_FALSE(list.AnyHoldsDatasetChanges());
    b.data = false;
    b.dataset = true;
    EXPECT_FALSE(list.AnyHoldsImageDataChanges());
    EXPECT_TRUE(list.AnyHoldsDatasetChanges());
}

}  // namespace
