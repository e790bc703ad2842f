// The main window's state without its widgets: the viewed image, value LUT,
// overlay mask, names and flags, the reset to no image, the three change
// notices, captions and status texts, the discard question and the lock of
// image operations. The window derives from it and supplies the hooks.
#pragma once

#include <string>

#include "foundation/constants.h"
#include "foundation/image.h"
#include "foundation/mouse_mode.h"
#include "shell/image_state_operations.h"
#include "viewer/core/drag_state.h"
#include "viewer/core/snr_readout.h"
#include "viewer/core/tool_window_observer.h"

class History;

namespace viewer {

// The zoom field's text: "     50%", "     25.0%", "     5.00%".
std::string ZoomPercentText(float zoom, char decimal_separator);

// The shift of the tool windows that follow the main window, and the new edge memory.
struct ToolWindowShift {
    int dx = 0;
    int dy = 0;
};

// Whether a change notice sets the unsaved-change marks (MarkPixelsChanged).
// Unmarked: a LUT load or reset, whose pixels stay as they were, or an image
// that is its file's (loaded, or none); the caller sets the marks it means.
enum class Marking : bool { Unmarked, Marked };

class ViewerCore : public virtual shell::ImageStateOperations {
public:
    ViewerCore();
    virtual ~ViewerCore();
    ViewerCore(const ViewerCore&) = delete;
    ViewerCore& operator=(const ViewerCore&) = delete;

    // ---- state (the window's members) ----
    History* data_history = nullptr;  // owned
    History* dir_history = nullptr;   // owned
    std::string dataset_name;
    std::string image_file_name;
    std::string lut_name;
    ip::RasterImage<unsigned short> image;
    ip::Lut<unsigned short, unsigned short> lut;
    ip::RasterImage<unsigned char> overlay_mask;
    // Histogram optimisation at start.
    MouseMode mouse_mode = MouseMode::HistogramOptimization;
    DragState drag_state = DragState::None;
    int drag_anchor_x = 0;
    int drag_anchor_y = 0;
    unsigned last_3d_mouse_tick = 0;
    int batch_nesting = 0;
    SnrReadout snr_readout = SnrReadout::Larger;
    int last_bottom_edge = UndefinedInt;
    int last_right_edge = UndefinedInt;

    bool ImageEmpty() const { return image.width == 0 || image.height == 0 || image.data.size() == 0; }

    // ---- the unsaved-change marks ----
    // The image or its calibration differs from what was loaded or saved:
    // the discard question asks.
    bool ImageModified() const { return image_modified_; }
    // The pixels differ from image_file_name's (a change of pixel values or
    // geometry since the load or save); a calibration change alone leaves it.
    bool PixelsModified() const { return pixels_modified_; }
    void MarkPixelsChanged();                // both marks
    void MarkCalibrationChanged() override;  // the image's only
    void MarkUnmodified();                   // neither: just loaded, saved or cleared

    // ---- operations ----
    void ClearImage() override;
    void SetImageFileName(const std::string& name);
    void SetDatasetName(const std::string& name);
    bool ConfirmDiscardChanges();
    void EnableImageMenu(bool on);
    // Holds nest: false takes a hold, true releases one; operations are
    // allowed again when the last hold is released.
    void AllowImageOperations(bool on);
    bool ImageOperationsAllowed() const override { return image_operation_holds_ == 0; }
    void EnableUserInterface(bool on);
    // The change notices; a geometry change always marks, a change of no
    // pixel of an empty image never does.
    void OnImageReplaced(Marking marking = Marking::Marked);
    void OnPixelValuesChanged(Marking marking = Marking::Marked);
    void OnImageGeometryChanged();
    void UpdateCalibrationStatus();
    // Records the edges and says how far the following windows move.
    ToolWindowShift ShiftToolWindows(int right_edge, int bottom_edge);
    int ImageOperationHolds() const { return image_operation_holds_; }

    // The caption text for a name (the image size in it).
    std::string CaptionFor(const std::string& name) const;

    // The tool windows in start-up order; they hear the change notices.
    ToolWindowObservers observers;

    // ---- what the window (or a test) supplies ----
    // Besides SetPixelSize, SetBasicSpatialResolution and DiscardOverlayMask
    // (shell::ImageStateOperations):
    virtual float GetPixelSize() = 0;
    virtual float GetBasicSpatialResolution() = 0;
    // The pixel size and SRb as their fields show them (for the status text).
    virtual std::string PixelSizeText() = 0;
    virtual std::string BasicSpatialResolutionText() = 0;
    virtual void ShowPixelInfo(int x, int y) = 0;
    virtual void SetMouseMode(MouseMode mode) = 0;
    // The main window's own controls.
    virtual void ShowCaption(const std::string& caption) = 0;
    virtual void ShowStatusText(int panel, const std::string& text) = 0;
    // The display control takes the image at a zoom from its top-left corner.
    virtual void DisplayImageAtZoom(float zoom) = 0;
    virtual void EnableFileControls(bool on) = 0;       // File menu, Reload button
    virtual void EnableImageMenuControl(bool on) = 0;   // Image menu
    virtual void EnableZoomControls(bool on) = 0;       // fit, 1:1, zoom in and out
    virtual void EnableMainControls(bool on) = 0;       // menu bar, tool bar, display

private:
    int image_operation_holds_ = 0;
    bool image_modified_ = false;
    bool pixels_modified_ = false;
};

}  // namespace viewer
