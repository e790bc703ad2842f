// The display role of the command words: zoom and pan go to the display
// control, the mapping words to the levers window.
#include "viewer/main_window/viewer_display_role.h"

#include "viewer/display/glimmet.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/viewer_form.h"

float ViewerDisplayRole::DisplayZoom() const { return form_.display->zoom; }
// The display's own size, in the device pixels its zoom and offsets count in.
int ViewerDisplayRole::DisplayWidth() const { return form_.display->ControlWidth(); }
int ViewerDisplayRole::DisplayHeight() const { return form_.display->ControlHeight(); }
int ViewerDisplayRole::DisplayOffsetX() const { return form_.display->offset_x; }
int ViewerDisplayRole::DisplayOffsetY() const { return form_.display->offset_y; }
long long ViewerDisplayRole::ViewedImageWidth() const {
    return form_.ImageEmpty() ? 0 : (long long)form_.image.width;
}
long long ViewerDisplayRole::ViewedImageHeight() const {
    return form_.ImageEmpty() ? 0 : (long long)form_.image.height;
}
void ViewerDisplayRole::SetZoom(float zoom, int x, int y) { form_.SetZoom(zoom, x, y); }
void ViewerDisplayRole::Pan(int dx, int dy) { form_.display->Pan(dx, dy); }
void ViewerDisplayRole::Pan3D(int dx, int dy, float factor) { form_.display->Pan3D(dx, dy, factor); }

// Without the levers window (before start-up made it) the mapping stays as it is.
void ViewerDisplayRole::ResetLevers() {
    if (levers_) levers_->ResetLevers();
}
void ViewerDisplayRole::OptimizeFull() {
    if (levers_) levers_->OptimizeFull();
}
void ViewerDisplayRole::OptimizeView() {
    if (levers_) levers_->OptimizeView();
}
void ViewerDisplayRole::OptimizeWindow(int x0, int y0, int x1, int y1) {
    if (levers_) levers_->OptimizeWindow(x0, y0, x1, y1);
}
void ViewerDisplayRole::SetBlackWhiteGamma(int black, int white, float gamma) {
    if (levers_) levers_->SetBlackWhiteGamma(black, white, gamma);
}
void ViewerDisplayRole::SetBlackPoint(int value) {
    if (levers_) levers_->SetBlackPoint(value);
}
void ViewerDisplayRole::SetWhitePoint(int value) {
    if (levers_) levers_->SetWhitePoint(value);
}
void ViewerDisplayRole::SetGamma(float value) {
    if (levers_) levers_->SetGamma(value);
}
void ViewerDisplayRole::SetBlackWhite(int black, int white) {
    if (levers_) levers_->SetBlackWhite(black, white);
}
bool ViewerDisplayRole::GetBlackWhite(int* black, int* white) const {
    return levers_ && levers_->GetBlackWhite(black, white);
}
void ViewerDisplayRole::SetNegativeRepresentation(bool on) {
    if (levers_) levers_->SetNegativeRepresentation(on);
}
void ViewerDisplayRole::SetLatitudeWarning(bool on) {
    if (levers_) levers_->SetLatitudeWarning(on);
}
