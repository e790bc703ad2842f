// The display and levers operations of the command interpreter.
#include "viewer/glimmet.h"
#include "viewer/levers_form.h"
#include "viewer/viewer_form.h"

// Passes display and levers requests on and keeps no state of its own. Zoom, display size, offsets
// and panning go to scope, which is used without a null test and so must exist before these are
// called. Black, white, gamma and the two flags go through the global LeversForm pointer, tested
// on each call. The image size comes from the form's own image.
float TViewerForm::DisplayZoom() const { return scope->zoom; }
// The display's own size, in the device pixels its zoom and offsets count in.
int TViewerForm::DisplayWidth() const { return scope->ControlWidth(); }
int TViewerForm::DisplayHeight() const { return scope->ControlHeight(); }
int TViewerForm::DisplayOffsetX() const { return scope->offset_x; }
int TViewerForm::DisplayOffsetY() const { return scope->offset_y; }
// An empty image reports 0 instead of the stored width. The long long result lets a caller
// multiply it by the height without int overflow: 50000 by 50000 is 2500000000, past the 32-bit
// limit.
long long TViewerForm::ViewedImageWidth() const { return ImageEmpty() ? 0 : (long long)image.width; }
long long TViewerForm::ViewedImageHeight() const { return ImageEmpty() ? 0 : (long long)image.height; }
void TViewerForm::Pan(int dx, int dy) { scope->Pan(dx, dy); }
void TViewerForm::Pan3D(int dx, int dy, float factor) { scope->Pan3D(dx, dy, factor); }

// Without the levers window (before start-up made it) the mapping stays as it is.
void TViewerForm::ResetLevers() {
    if (LeversForm) LeversForm->ResetLevers();
}
void TViewerForm::OptimizeFull() {
    if (LeversForm) LeversForm->OptimizeFull();
}
void TViewerForm::OptimizeView() {
    if (LeversForm) LeversForm->OptimizeView();
}
void TViewerForm::OptimizeWindow(int x0, int y0, int x1, int y1) {
    if (LeversForm) LeversForm->OptimizeWindow(x0, y0, x1, y1);
}
void TViewerForm::SetBlackWhiteGamma(int black, int white, float gamma) {
    if (LeversForm) LeversForm->SetBlackWhiteGamma(black, white, gamma);
}
void TViewerForm::SetBlackPoint(int value) {
    if (LeversForm) LeversForm->SetBlackPoint(value);
}
void TViewerForm::SetWhitePoint(int value) {
    if (LeversForm) LeversForm->SetWhitePoint(value);
}
void TViewerForm::SetGamma(float value) {
    if (LeversForm) LeversForm->SetGamma(value);
}
void TViewerForm::SetBlackWhite(int black, int white) {
    if (LeversForm) LeversForm->SetBlackWhite(black, white);
}
bool TViewerForm::GetBlackWhite(int* black, int* white) const {
    // The && stops at a null pointer, so without the levers window this returns false and leaves
    // *black and *white unwritten; read them only after a true result.
    return LeversForm && LeversForm->GetBlackWhite(black, white);
}
void TViewerForm::SetNegativeRepresentation(bool on) {
    if (LeversForm) LeversForm->SetNegativeRepresentation(on);
}
void TViewerForm::SetLatitudeWarning(bool on) {
    if (LeversForm) LeversForm->SetLatitudeWarning(on);
}
