// What every tool window hears from the main window: the three change
// notices, the lock of the user interface and of image operations, the
// dataset's name, the overlay it may draw over the display, the main window's
// moves and the application's loss of the focus; and what the main window
// asks of them all: whether one holds unsaved changes. program.cpp registers
// the windows in start-up order; the main window's state tells the list,
// never a window by name.
#pragma once

#include <string>
#include <vector>

#include "foundation/mouse_mode.h"

namespace viewer {

// Where a tool window draws its overlay: rectangles in image coordinates,
// with handles, in the overlay's pen (Xor while dragging, else Copy).
class OverlayCanvas {
public:
    virtual ~OverlayCanvas() = default;
    // An unset corner (UndefinedInt) draws nothing.
    virtual void DrawImageRect(int x0, int y0, int x1, int y1) = 0;
};

class ToolWindowObserver {
public:
    virtual ~ToolWindowObserver() = default;
    // Another image is viewed (load, acquire, clear, a result of another kind).
    virtual void ImageReplaced() {}
    // The pixel values or the value LUT changed; the geometry stayed.
    virtual void PixelValuesChanged() {}
    // The size or orientation changed (rotate, flip, crop, resize).
    virtual void ImageGeometryChanged() {}
    // A long operation locks the user interface (false) and frees it (true).
    virtual void EnableWindow(bool) {}
    // Image operations are held (false) or allowed again (true).
    virtual void ImageOperationsAllowed(bool) {}
    // The Image menu was enabled or disabled.
    virtual void ImageMenuEnabled(bool) {}
    // The dataset's name for captions ("<no name>" without one).
    virtual void DatasetNamed(const std::string&) {}
    // Unsaved changes of the image's own data (its meta information).
    virtual bool HoldsImageDataChanges() const { return false; }
    // Unsaved changes of the measurement dataset (its regions).
    virtual bool HoldsDatasetChanges() const { return false; }
    // The display's overlay of the mouse mode; true when the mode's overlay is
    // this window's (the first such window ends the asking).
    virtual bool DrawOverlay(MouseMode, OverlayCanvas&) { return false; }
    // The main window's lower right corner moved by dx, dy since the last
    // notice: a window that follows it moves as far (shown or not).
    virtual void MainWindowMoved(int /*dx*/, int /*dy*/) {}
    // The main window was put in a part of the screen by a command (after
    // its windows followed its corner there): a window that stood beside it
    // finds its place again.
    virtual void MainWindowPutInScreenPart() {}
    // The application lost the focus or the main window closes: a window
    // keeps its placement.
    virtual void ApplicationDeactivated() {}
    // The main window closes and the program ends: a window ends what it
    // holds open while a failure can still be shown.
    virtual void MainWindowCloses() {}
};

// The list; observers are not owned and must be removed before they die.
class ToolWindowObservers {
public:
    void Add(ToolWindowObserver* observer) { list_.push_back(observer); }
    void Remove(ToolWindowObserver* observer);
    void Clear() { list_.clear(); }
    std::size_t size() const { return list_.size(); }

    void ImageReplaced();
    void PixelValuesChanged();
    void ImageGeometryChanged();
    void EnableWindows(bool on);
    void ImageOperationsAllowed(bool allowed);
    void ImageMenuEnabled(bool on);
    void DatasetNamed(const std::string& caption);
    bool AnyHoldsImageDataChanges() const;
    bool AnyHoldsDatasetChanges() const;
    bool DrawOverlay(MouseMode mode, OverlayCanvas& canvas);
    void MainWindowMoved(int dx, int dy);
    void MainWindowPutInScreenPart();
    void ApplicationDeactivated();
    void MainWindowCloses();

private:
    // By index over the live list: a notice may show a box whose events
    // remove a window; none is called after its removal.
    template <class... Params, class... Args>
    void Tell(void (ToolWindowObserver::*notice)(Params...), const Args&... args) {
        for (std::size_t i = 0; i < list_.size(); ++i) (list_[i]->*notice)(args...);
    }

    std::vector<ToolWindowObserver*> list_;
};

}  // namespace viewer
