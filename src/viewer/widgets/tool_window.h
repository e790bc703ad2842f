// The frame every tool window shares: a tool window beside the main window
// and above it (no other program's), hidden at creation, shown without taking
// the keyboard, neither keeping the program alive nor ending it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "placement/frame_placement.h"

#include <QPointer>
#include <QWidget>

#include "viewer/core/tool_window_observer.h"

class QAction;
class QCloseEvent;
class QEvent;
class QHideEvent;
class QKeyEvent;
class QShowEvent;
class Registrator;
class ToolWindowPolicy;

// Every tool window hears the main window's change notices (all ignored
// unless the window overrides them). What the main window's moves, full
// screen and minimise do to the windows is ToolWindowPolicy's, and so is
// their stacking order: a window it keeps asks it which windows stand below.
class ToolWindow : public QWidget, public viewer::ToolWindowObserver {
public:
    // main_window: the window this one opens beside and belongs to (the
    // window manager keeps it above that window); null: none.
    explicit ToolWindow(const char* caption, int client_width, int client_height, QWidget* main_window = nullptr);

    // Null when there is none or it is gone.
    QWidget* MainWindow() const { return main_window_; }
    // The policy that keeps the window; null: none (a window alone).
    const ToolWindowPolicy* Policy() const { return policy_; }

    // A main-window action ticked while this window is open (its menu item,
    // a tool button); the program adds them. A minimised window is open.
    void AddToggle(QAction* action);

    // Shown and not minimised.
    bool ShownNormally() const;
    // What its menu item, key or tool button does: hides the window when it
    // is shown normally, else brings it back.
    void Toggle();
    // Shows the window (also a minimised one) normal and raised; the
    // keyboard stays with the window that has it.
    void BringBack();
    // Hidden with the main window's minimise: still open, its items ticked,
    // its placement kept by the caller. Its next show puts it back there
    // (kept in the work area) without the rules of a kept place: it stood
    // there, and the windows below it, shown again with it, are not framed
    // yet, so the rules would see them a pixel off at times.
    void HideAlong();

    // The placement under the names KeepPlacement gave: prefix_top and
    // prefix_left, the offsets of the window's frame from the main window
    // frame's lower right corner (0 stands for that corner without a main
    // window), and with a size prefix_height and prefix_width, the client
    // area. Loading applies each value present (a size only when positive),
    // then keeps the whole frame in the work area. Nothing without a store or
    // names. Until the window was shown while the main window was visible it
    // stands where no one put it: saving then stores nothing, so a place
    // stored before stays and without one the first show goes beside the main
    // window. The window loads its placement from AppRegistrator at each show
    // (not one the window system makes, as a restore from the task bar) and
    // saves it there when it hides, in one write; a failing store is reported
    // and ends nothing.
    void SavePlacement(Registrator* store);
    // placed_by_rule: the first show's rule has just placed the window, and
    // without a stored placement stays in charge of where it goes.
    void LoadPlacement(Registrator* store, bool placed_by_rule = false);
    // The names and values SavePlacement stores (none while it would store
    // nothing), for a write of many windows at once.
    std::vector<std::pair<std::string, int>> PlacementValues() const;
    // Whether the policy keeps its placement when the application is
    // deactivated as well as when it hides.
    virtual bool KeepsPlacementAtDeactivation() const { return true; }

    // Puts the window's frame at left, top, kept in the work area; its first
    // show then stays there instead of going beside the main window (a
    // stored placement still takes precedence).
    void PlaceFrameAt(int left, int top);

    // Whether the window moves along with the main window's corner.
    virtual bool FollowsMainWindow() const { return true; }
    // Moves the frame by dx, dy, kept in the work area (no move: left as it is).
    void FollowMainWindow(int dx, int dy);
    // Whether the frame covers the main window's title, menu or tool bar
    // while both are shown; with main_frame, those of a main window there
    // (where it stood before a move).
    bool OnMainWindowsBars(const std::optional<FormPlacement>& main_frame = std::nullopt) const;
    // Whether, where it stands, the title bars of the visible tool windows
    // below it and its own stay in sight (KeepsTitleBarsInSight,
    // OwnTitleBarInSight); true while it or the main window is not shown.
    bool TitleBarsInSight() const;
    // Moves the frame from where it is to where the rules of a kept place
    // (KeptPlacement) put it: off the main window's bars and clear of the
    // title bars of the visible tool windows below it.
    void KeepInPlace() { KeepPlace(); }
    // Moves the frame from where following the main window's corner into a
    // part of the screen left it to where PlacementAfterMainWindowPut puts
    // it above the visible tool windows below it: beside the main window
    // where the screen has room, else by the rules of a kept place.
    void PlaceAfterMainWindowPut();

    // The main window's moves and the application's loss of the focus are
    // the policy's alone: no window answers them by itself.
    void MainWindowMoved(int /*dx*/, int /*dy*/) final {}
    void MainWindowPutInScreenPart() final {}
    void ApplicationDeactivated() final {}

protected:
    struct Placement {
        const char* prefix = nullptr;
        // prefix_height and prefix_width too.
        bool size = false;
        // The sides of the main window the first show tries, in this order.
        std::vector<MainWindowSide> sides = {MainWindowSide::Right, MainWindowSide::Left, MainWindowSide::Below,
                                             MainWindowSide::Above};
    };
    void KeepPlacement(const Placement& placement) { placement_ = placement; }

    // The first show while the main window is visible puts the window beside
    // it, clear of the other visible tool windows (FirstPlacement); a stored
    // placement, loaded after that, takes precedence.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The main window's items act from here too (their keys are the
    // application's), but not on a key the focused view uses itself.
    bool event(QEvent* event) override;

private:
    // The given client size is a start: at the first show the window grows to
    // what its layout and caption need in its real font, within the screen.
    void FitToContents();
    void PlaceBesideMainWindow(QWidget* main);
    // Moves the frame from where it is, or from stored (offsets from the
    // main window's corner, each that is present), to where KeptPlacement
    // puts it above the visible tool windows below it.
    void KeepPlace(std::optional<int> left = std::nullopt, std::optional<int> top = std::nullopt);
    // Moves the frame to where rule puts it (from the request of the rules
    // with the windows below and the frame where it stands); not before the
    // main window is seen, nor while it is hidden along with it.
    void PlaceByRule(std::function<FormPlacement(const FirstPlacementRequest&, const FormPlacement&)> rule);

    void Tick(bool on);
    std::string PlacementName(const char* suffix) const;
    // Tells the policy the window went on top of the others.
    void WentOnTop();
    // The frame stored offsets count from (the policy's, which knows the
    // main window's normal frame while it is full screen).
    std::optional<FormPlacement> CornerFrame() const;
    // The frames of the visible tool windows below this one, the lowest
    // first, and the tallest least client height of those not shown: none
    // without a policy.
    std::vector<FormPlacement> FramesBelow() const;
    int TallestLeastNotShown() const;

    // Set and cleared by the policy that keeps the window.
    friend class ToolWindowPolicy;
    ToolWindowPolicy* policy_ = nullptr;
    QPointer<QWidget> main_window_;
    bool placed_ = false;
    bool fitted_ = false;
    bool shown_beside_main_ = false;
    bool hiding_along_ = false;
    bool hidden_along_ = false;
    Placement placement_;
    std::vector<QPointer<QAction>> toggles_;
};
