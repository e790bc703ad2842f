// Loading and acquiring the viewed image, value LUTs, the overlay mask, the
// pixel size and saving.
#include <stdexcept>

#include "viewer/viewer_form.h"

namespace {
// Gives the loading, LUT, overlay and saving calls one common way to refuse: NotYet throws
// std::runtime_error with a fixed text, so whoever calls them must be ready to catch it. The click
// handlers do not throw, and neither do DiscardOverlayMask and the accessors for pixel size and
// spatial resolution.
[[noreturn]] void NotYet() { throw std::runtime_error("Command not available yet."); }
}  // namespace

void TViewerForm::LoadImageFile(const std::string&) { NotYet(); }
void TViewerForm::AcquireImage() { NotYet(); }
void TViewerForm::LoadLutByName(const std::string&) { NotYet(); }
void TViewerForm::ResetLutToLinear() { NotYet(); }
void TViewerForm::ApplyLutToImage() { NotYet(); }
// Opens no box: the answer is true at once.
bool TViewerForm::AskApplyLutFirst() { return true; }
void TViewerForm::OnLoadLUTClick() {}
void TViewerForm::OnResetToLinearLutClick() {}
void TViewerForm::OnTransformViaCurrentLutClick() {}
void TViewerForm::LoadOverlayMask(const std::string&) { NotYet(); }
void TViewerForm::EnableOverlayMask(bool) { NotYet(); }
void TViewerForm::DiscardOverlayMask() {}
void TViewerForm::OnLoadOverlayMenuItemClick() {}
void TViewerForm::ToggleOverlayMaskClick() {}
void TViewerForm::OnDiscardOverlayMenuItemClick() {}
void TViewerForm::SetPixelSize(float) {}
// The region host passes this on as its size in mm, where 0 stands for a pixel size not given.
float TViewerForm::GetPixelSize() { return 0; }
void TViewerForm::SetBasicSpatialResolution(float) {}
float TViewerForm::GetBasicSpatialResolution() { return 0; }
void TViewerForm::OnPixelsizeMenuItemClick() {}
void TViewerForm::SaveImageAs(const std::string&, int) { NotYet(); }
void TViewerForm::AdjustPixels(const std::string&) { NotYet(); }
void TViewerForm::PixelArithmetics(int, int, float, const std::string&, float, float) { NotYet(); }
