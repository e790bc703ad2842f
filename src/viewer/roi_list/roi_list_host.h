// What the ROI list's model asks of the windows around it (the tool windows'
// binding, the main window's tool and display, boxes, the clipboard and the
// command road) and of its own window (the grid that mirrors the records).
#pragma once

#include <cstddef>
#include <string>

#include "foundation/mouse_mode.h"

namespace measurement {
struct ROI;
}
namespace platform {
class DialogService;
}
namespace shell {
class Clipboard;
}

namespace roi_list {

class RoiListHost {
public:
    virtual ~RoiListHost() = default;

    // Binds region index (-1: none) to the profiler, the penetrameter and the
    // statistics window, in that order; each resolves it and recomputes.
    virtual void BindTools(int index) = 0;
    // The profiler's recomputation of its bound region (it refreshes the Value cell).
    virtual void RecalculateProfiler() = 0;
    // The statistics window's recomputation of its bound region.
    virtual void CalculateStatistics() = 0;

    // The main window's tool; SetMouseMode presses the list's buttons too.
    virtual viewer::MouseMode CurrentMouseMode() const = 0;
    virtual void SetMouseMode(viewer::MouseMode mode) = 0;
    // mm, 0 when not given.
    virtual float PixelSizeMm() const = 0;
    virtual void RepaintDisplay() = 0;
    // The region in red, XOR pen, empty texts: twice erases it (mouse edits).
    virtual void DrawRegionXor(const measurement::ROI& roi) = 0;

    virtual platform::DialogService& Dialogs() = 0;
    virtual shell::Clipboard& Clipboard() = 0;

    // The road of the window's own lines, category "other commands": mirror,
    // then run through the interpreter (it logs); a failure is shown there.
    virtual void IssueCommand(const std::string& word, const std::string& args) = 0;
    // Mouse edits: mirror and log as groupable without running.
    virtual void LogCommand(const std::string& word, const std::string& args) = 0;
};

// The list's own window.
class RoiListView {
public:
    virtual ~RoiListView() = default;
    // The grid: one row per region below the header; cells come from the model.
    virtual void GridSetRegionCount(std::size_t count) = 0;  // rows added at the end, or cut there
    virtual void GridShowRows(std::size_t first, std::size_t count) = 0;
    virtual void GridRemoveRow(std::size_t index) = 0;  // the rows below move up with their cells
    // A change from the program: the selection handler forwards nothing for it.
    virtual void GridSetCurrentRow(std::size_t index) = 0;
    // The caption of the window's construction.
    virtual void RestoreCaption() = 0;
};

}  // namespace roi_list
