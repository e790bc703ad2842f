/*
 * Holds the main window's state and keeps its captions, menus, unsaved-change marks and tool
 * windows in step with it. A change of the image ends in one of the three On... notices, which set
 * the marks where asked and then tell the observers; the derived window does the visible work
 * through virtual hooks. ClearImage resets the state first and sends its notice last, so that
 * observers find the emptied image.
 */
#include "viewer/core/viewer_core.h"

#include <cmath>

#include "foundation/program_identity.h"
#include "foundation/rounding.h"
#include "platform/c_locale.h"
#include "platform/dialog_service.h"
#include "viewer/core/history.h"

namespace viewer {

// The precision grows as the zoom shrinks. The branch is chosen before rounding, so 0.4996 becomes
// 499.6, then 500 tenths, and shows 50.0%, whereas 0.5 shows 50%.
std::string ZoomPercentText(float zoom, char decimal_separator) {
    std::string text;
    if (zoom >= 0.5f) {
        const float p = zoom * 100.0f;  // single precision before the rounding
        text = ubrix::FormatC("     %d%%", RoundHalfUp(p));
    } else if (zoom >= 0.1f) {
        const float tenths = zoom * 1000.0f;
        text = ubrix::FormatC("     %.1f%%", RoundHalfUp(tenths) * 0.1);
    } else {
        text = ubrix::FormatC("     %.2f%%", double(zoom * 100.0f));
    }
    if (decimal_separator != '.')
        for (char& c : text)
            if (c == '.') c = decimal_separator;
    return text;
}

ViewerCore::ViewerCore() = default;

// Either list may still be null, which delete accepts. Copying is disabled, so no two cores can
// free the same list.
ViewerCore::~ViewerCore() {
    delete dir_history;
    delete data_history;
}

std::string ViewerCore::CaptionFor(const std::string& name) const {
    return std::string(ProductName) + " : " + (name.empty() ? std::string("<no name>") : name) + " (" +
           std::to_string(image.width) + " x " + std::to_string(image.height) + ")";
}

void ViewerCore::ClearImage() {
    image.clear();
    DisplayImageAtZoom(1.0f);
    SetPixelSize(0);
    SetBasicSpatialResolution(0);
    ShowStatusText(1, "");
    UpdateCalibrationStatus();
    ShowPixelInfo(-1, -1);
    SetDatasetName("");
    SetImageFileName("");
    ShowCaption(ProductName);
    SetMouseMode(MouseMode::HistogramOptimization);
    // Follows the setters above so that a mark set by one of them does not survive; Unmarked then
    // keeps the notice from setting the marks again.
    MarkUnmodified();
    OnImageReplaced(Marking::Unmarked);
}

// Pixel changes set both marks, so pixels_modified_ is never true while image_modified_ is false.
void ViewerCore::MarkPixelsChanged() { image_modified_ = pixels_modified_ = true; }

void ViewerCore::MarkCalibrationChanged() { image_modified_ = true; }

void ViewerCore::MarkUnmodified() { image_modified_ = pixels_modified_ = false; }

void ViewerCore::SetImageFileName(const std::string& name) {
    image_file_name = name;
    ShowCaption(CaptionFor(name));
}

void ViewerCore::SetDatasetName(const std::string& name) {
    dataset_name = name;
    observers.DatasetNamed(name.empty() ? std::string("<no name>") : name);
}

bool ViewerCore::ConfirmDiscardChanges() {
    const char* question = nullptr;
    // At most one question is asked, and image or meta information changes take precedence over
    // dataset changes.
    if (image_modified_ || observers.AnyHoldsImageDataChanges())
        question =
            "You are about to discard changes you made in the current image or the associated meta "
            "information.\nSure to proceed?";
    else if (observers.AnyHoldsDatasetChanges())
        question = "You are about to discard changes you made in the current measurement dataset. Sure to proceed?";
    if (!question) return true;
    // An answer other than Yes counts as a refusal.
    return platform::Dialogs().Ask(platform::MessageKind::Question, question, platform::Buttons::YesCancel) ==
           platform::Answer::Yes;
}

void ViewerCore::EnableImageMenu(bool on) {
    EnableImageMenuControl(on);
    observers.ImageMenuEnabled(on);
}

void ViewerCore::AllowImageOperations(bool on) {
    if (!on)
        ++image_operation_holds_;
    else if (image_operation_holds_ > 0)
        --image_operation_holds_;
    // Computed from the count, not from on: after two holds, one release still reports false. A
    // release without a hold is ignored.
    const bool allowed = ImageOperationsAllowed();
    EnableFileControls(allowed);
    EnableImageMenu(allowed && !ImageEmpty());
    observers.ImageOperationsAllowed(allowed);
}

void ViewerCore::EnableUserInterface(bool on) {
    EnableMainControls(on);
    // The controls and tool windows follow on directly, but image operations follow the hold
    // count, so each false needs its matching true.
    AllowImageOperations(on);
    observers.EnableWindows(on);
}

void ViewerCore::OnImageReplaced(Marking marking) {
    if (marking == Marking::Marked) MarkPixelsChanged();
    DiscardOverlayMask();
    // The name stays the same; the call rebuilds the caption, which contains the image size.
    SetImageFileName(image_file_name);
    observers.ImageReplaced();
    const bool e = !ImageEmpty();
    EnableImageMenu(e);
    EnableZoomControls(e);
}

void ViewerCore::OnPixelValuesChanged(Marking marking) {
    if (marking == Marking::Marked && !ImageEmpty()) MarkPixelsChanged();
    observers.PixelValuesChanged();
}

void ViewerCore::OnImageGeometryChanged() {
    MarkPixelsChanged();
    DiscardOverlayMask();
    SetImageFileName(image_file_name);
    observers.ImageGeometryChanged();
}

void ViewerCore::UpdateCalibrationStatus() {
    std::string text;
    // A size of 0 or less leaves its part out, and a linear LUT is not named.
    if (GetPixelSize() > 0) text += "  pixel: " + PixelSizeText() + " mm     ";
    if (GetBasicSpatialResolution() > 0)
        text += "  SRb: " + BasicSpatialResolutionText() + " mm     ";
    if (!lut.linear) text += "  LUT: " + lut_name;
    ShowStatusText(2, text);
}

ToolWindowShift ViewerCore::ShiftToolWindows(int right_edge, int bottom_edge) {
    ToolWindowShift shift;
    // The first call has no earlier edge and yields no shift. Later, a right edge going from 1000
    // to 1010 gives dx = 10.
    if (last_right_edge != UndefinedInt) shift.dx = right_edge - last_right_edge;
    if (last_bottom_edge != UndefinedInt) shift.dy = bottom_edge - last_bottom_edge;
    last_right_edge = right_edge;
    last_bottom_edge = bottom_edge;
    return shift;
}

}  // namespace viewer
