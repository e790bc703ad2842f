#include "viewer/main_window/tool_window_links.h"

#include <QPushButton>

#include "controls/visual_editable_float.h"
#include "foundation/constants.h"
#include "viewer/levers/levers_form.h"
#include "viewer/loading/pixel_size_form.h"
#include "viewer/main_window/tool_windows.h"

void ToolWindowLinks::CropEnableButton(bool on) {
    if (CropForm) CropForm->EnableCrop(on);
}
void ToolWindowLinks::RoiClearRois() {
    if (RoiListForm) RoiListForm->ClearRois();
}
bool ToolWindowLinks::RoiDatasetModified() { return RoiListForm && RoiListForm->DatasetModified(); }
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
std::string ToolWindowLinks::PixelSizeText() {
    return PixelSizeForm ? PixelSizeForm->PixelSize->text().toStdString() : std::string();
}
std::string ToolWindowLinks::BasicSpatialResolutionText() {
    return PixelSizeForm ? PixelSizeForm->BasicSR->text().toStdString() : std::string();
}
