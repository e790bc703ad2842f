/*
 * Passes the main window's notices on to the registered observers in the order they were added,
 * and gathers their answers to its questions. Each notice hands Tell a member pointer, through
 * which the observer's own override is called. The two questions about unsaved changes stop at the
 * first yes, and DrawOverlay stops at the first observer that claims the mode.
 */
#include "viewer/core/tool_window_observer.h"

#include <algorithm>

namespace viewer {

void ToolWindowObservers::Remove(ToolWindowObserver* observer) {
    // Keeps the order of the rest and drops the pointer wherever it occurs; an unregistered one
    // changes nothing.
    list_.erase(std::remove(list_.begin(), list_.end(), observer), list_.end());
}

void ToolWindowObservers::ImageReplaced() { Tell(&ToolWindowObserver::ImageReplaced); }

void ToolWindowObservers::PixelValuesChanged() { Tell(&ToolWindowObserver::PixelValuesChanged); }

void ToolWindowObservers::ImageGeometryChanged() { Tell(&ToolWindowObserver::ImageGeometryChanged); }

void ToolWindowObservers::EnableWindows(bool on) { Tell(&ToolWindowObserver::EnableWindow, on); }

void ToolWindowObservers::ImageOperationsAllowed(bool allowed) {
    Tell(&ToolWindowObserver::ImageOperationsAllowed, allowed);
}

void ToolWindowObservers::ImageMenuEnabled(bool on) { Tell(&ToolWindowObserver::ImageMenuEnabled, on); }

void ToolWindowObservers::DatasetNamed(const std::string& caption) {
    Tell(&ToolWindowObserver::DatasetNamed, caption);
}

bool ToolWindowObservers::AnyHoldsImageDataChanges() const {
    // Walks with iterators, unlike Tell, so an observer must not add or remove windows while
    // answering. An empty list answers false.
    return std::any_of(list_.begin(), list_.end(),
                       [](const ToolWindowObserver* o) { return o->HoldsImageDataChanges(); });
}

bool ToolWindowObservers::AnyHoldsDatasetChanges() const {
    return std::any_of(list_.begin(), list_.end(),
                       [](const ToolWindowObserver* o) { return o->HoldsDatasetChanges(); });
}

bool ToolWindowObservers::DrawOverlay(MouseMode mode, OverlayCanvas& canvas) {
    // The size is read again on each turn, so the index stays within the list if a drawing call
    // changes it.
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i]->DrawOverlay(mode, canvas)) return true;
    }
    return false;
}

void ToolWindowObservers::MainWindowMoved(int dx, int dy) { Tell(&ToolWindowObserver::MainWindowMoved, dx, dy); }
void ToolWindowObservers::MainWindowPutInScreenPart() { Tell(&ToolWindowObserver::MainWindowPutInScreenPart); }

void ToolWindowObservers::ApplicationDeactivated() { Tell(&ToolWindowObserver::ApplicationDeactivated); }

void ToolWindowObservers::MainWindowCloses() { Tell(&ToolWindowObserver::MainWindowCloses); }

}  // namespace viewer
