#include "viewer/core/tool_window_observer.h"

#include <algorithm>

namespace viewer {

void ToolWindowObservers::Remove(ToolWindowObserver* observer) {
    list_.erase(std::remove(list_.begin(), list_.end(), observer), list_.end());
}

// By index over the live list: a notice may show a box whose events remove a
// window; none is called after its removal.
void ToolWindowObservers::ImageReplaced() {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->ImageReplaced();
}

void ToolWindowObservers::PixelValuesChanged() {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->PixelValuesChanged();
}

void ToolWindowObservers::ImageGeometryChanged() {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->ImageGeometryChanged();
}

void ToolWindowObservers::EnableWindows(bool on) {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->EnableWindow(on);
}

void ToolWindowObservers::ImageOperationsAllowed(bool allowed) {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->ImageOperationsAllowed(allowed);
}

void ToolWindowObservers::ImageMenuEnabled(bool on) {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->ImageMenuEnabled(on);
}

void ToolWindowObservers::DatasetNamed(const std::string& caption) {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->DatasetNamed(caption);
}

bool ToolWindowObservers::AnyHoldsImageDataChanges() const {
    return std::any_of(list_.begin(), list_.end(),
                       [](const ToolWindowObserver* o) { return o->HoldsImageDataChanges(); });
}

bool ToolWindowObservers::AnyHoldsDatasetChanges() const {
    return std::any_of(list_.begin(), list_.end(),
                       [](const ToolWindowObserver* o) { return o->HoldsDatasetChanges(); });
}

bool ToolWindowObservers::DrawOverlay(MouseMode mode, OverlayCanvas& canvas) {
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i]->DrawOverlay(mode, canvas)) return true;
    }
    return false;
}

void ToolWindowObservers::MainWindowMoved(int dx, int dy) {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->MainWindowMoved(dx, dy);
}

void ToolWindowObservers::ApplicationDeactivated() {
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->ApplicationDeactivated();
}

}  // namespace viewer
