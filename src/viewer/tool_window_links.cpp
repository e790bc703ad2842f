/*
 * Turns requests from the main window state into calls on the tool windows. Requests for an absent
 * window do nothing, and queries about one answer false or an empty string. The global pointers
 * are read afresh at each call, so a window may be created or removed between calls.
 */
#include "viewer/tool_window_links.h"

#include <QPushButton>

#include "controls/visual_editable_float.h"
#include "foundation/constants.h"
#include "viewer/levers_form.h"
#include "viewer/pixel_size_form.h"
#include "viewer/tool_windows.h"

void ToolWindowLinks::LeversImageChanged() {
    if (LeversForm) LeversForm->ImageChanged();
}
void ToolWindowLinks::LeversOptimizeFull() {
    if (LeversForm) LeversForm->OptimizeFull();
}
void ToolWindowLinks::LeversOptimizeView() {
    if (LeversForm) LeversForm->OptimizeView();
}
// One unset coordinate is enough: 10, 10, 50 and UndefinedInt answer true. An absent levers window
// answers false, so true also tells the caller that the window exists.
bool ToolWindowLinks::LeversOptimizeWindowUnset() {
    if (!LeversForm) return false;
    const auto& w = LeversForm->optimize_window;
    return w.x0 == UndefinedInt || w.y0 == UndefinedInt || w.x1 == UndefinedInt || w.y1 == UndefinedInt;
}
// Passes the same marker in all four places that LeversOptimizeWindowUnset tests for.
void ToolWindowLinks::LeversForgetOptimizeWindow() {
    if (LeversForm) LeversForm->OptimizeWindow(UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt);
}
void ToolWindowLinks::CropResetWindow() {
    if (CropForm) CropForm->ResetWindow();
}
void ToolWindowLinks::CropUpdateLimits() {
    if (CropForm) CropForm->UpdateLimits();
}
// TCropForm's constructor creates CropButton, so testing the form's pointer is enough.
void ToolWindowLinks::CropEnableButton(bool on) {
    if (CropForm) CropForm->CropButton->setEnabled(on);
}
void ToolWindowLinks::RoiClearRois() {
    if (RoiListForm) RoiListForm->ClearRois();
}
bool ToolWindowLinks::RoiDatasetModified() { return RoiListForm && RoiListForm->dataset_modified; }
// The bytes are decoded in the local 8-bit encoding, not as UTF-8; passing the length keeps a zero
// byte from ending the text early.
void ToolWindowLinks::RoiSetCaption(const std::string& caption) {
    if (RoiListForm) RoiListForm->setWindowTitle(QString::fromLocal8Bit(caption.data(), qsizetype(caption.size())));
}
void ToolWindowLinks::RoiEnable(bool on) {
    if (RoiListForm) RoiListForm->setEnabled(on);
}
void ToolWindowLinks::MetaFillGrid() {
    if (MetaInfoForm) MetaInfoForm->FillGrid();
}
bool ToolWindowLinks::MetaDataModified() { return MetaInfoForm && MetaInfoForm->metadata_modified; }
void ToolWindowLinks::ProfilerRecalculate() {
    if (ProfilerForm) ProfilerForm->Recalculate();
}
void ToolWindowLinks::PenetrameterRecalculate() {
    if (PenetrameterForm) PenetrameterForm->Recalculate();
}
void ToolWindowLinks::StatisticsCalculate() {
    if (StatisticsForm) StatisticsForm->Calculate();
}
// A form that does not exist becomes a null QWidget pointer and is skipped. Windows outside this
// list, such as MetaInfoForm and PixelSizeForm, keep their enabled state.
void ToolWindowLinks::EnableToolWindows(bool on) {
    QWidget* windows[] = {LeversForm, RoiListForm, ProfilerForm, PenetrameterForm, StatisticsForm, CropForm};
    for (QWidget* w : windows)
        if (w) w->setEnabled(on);
}
// Returns the text as it stands in the edit, as UTF-8. An empty result can mean an absent window
// or an empty edit.
std::string ToolWindowLinks::PixelSizeText() {
    return PixelSizeForm ? PixelSizeForm->PixelSize->text().toStdString() : std::string();
}
std::string ToolWindowLinks::BasicSpatialResolutionText() {
    return PixelSizeForm ? PixelSizeForm->BasicSR->text().toStdString() : std::string();
}
