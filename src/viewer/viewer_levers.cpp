// The display and levers operations of the command interpreter.
#include "viewer/glimmet.h"
#include "viewer/levers_form.h"
#include "viewer/viewer_form.h"

float TViewerForm::DisplayZoom() const { return scope->zoom; }
int TViewerForm::DisplayWidth() const { return scope->ControlWidth(); }
int TViewerForm::DisplayHeight() const { return scope->ControlHeight(); }
int TViewerForm::DisplayOffsetX() const { return scope->offset_x; }
int TViewerForm::DisplayOffsetY() const { return scope->offset_y; }
void TViewerForm::Pan(int dx, int dy) { scope->Pan(dx, dy); }
void TViewerForm::Pan3D(int dx, int dy, float factor) { scope->Pan3D(dx, dy, factor); }
void TViewerForm::ResetLevers() {}
void TViewerForm::OptimizeFull() {}
void TViewerForm::OptimizeView() {}
void TViewerForm::OptimizeWindow(int, int, int, int) {}
void TViewerForm::SetBlackWhiteGamma(int, int, float) {}
void TViewerForm::SetBlackPoint(int) {}
void TViewerForm::SetWhitePoint(int) {}
void TViewerForm::SetGamma(float) {}
void TViewerForm::SetBlackWhite(int, int) {}
bool TViewerForm::GetBlackWhite(int*, int*) const { return false; }
void TViewerForm::SetNegativeRepresentation(bool) {}
void TViewerForm::SetLatitudeWarning(bool) {}
