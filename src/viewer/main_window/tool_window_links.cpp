/*
 * Passes the main window state's requests on to the tool windows. Each call looks up its pointer
 * in the shared set anew, so a window that appears or goes away later needs no rewiring here.
 * Without the window, actions do nothing, yes/no queries answer false and text queries return an
 * empty string, so callers cannot tell a missing window from an unmodified or blank one.
 */
#include "viewer/main_window/tool_window_links.h"

#include <QPushButton>

#include "controls/visual_editable_float.h"
#include "foundation/constants.h"
#include "viewer/levers/levers_form.h"
#include "viewer/loading/pixel_size_form.h"
#include "viewer/main_window/tool_windows.h"

void ToolWindowLinks::CropEnableButton(bool on) {
    if (windows_.crop) windows_.crop->EnableCrop(on);
}
void ToolWindowLinks::RoiClearRois() {
    if (windows_.roi_list) windows_.roi_list->ClearRois();
}
bool ToolWindowLinks::RoiDatasetModified() { return windows_.roi_list && windows_.roi_list->DatasetModified(); }
// The caption's bytes are taken in the locale's 8-bit encoding.
void ToolWindowLinks::RoiSetCaption(const std::string& caption) {
    if (windows_.roi_list)
        windows_.roi_list->setWindowTitle(QString::fromLocal8Bit(caption.data(), qsizetype(caption.size())));
}
void ToolWindowLinks::RoiEnable(bool on) {
    if (windows_.roi_list) windows_.roi_list->setEnabled(on);
}
void ToolWindowLinks::MetaFillGrid() {
    if (windows_.meta_info) windows_.meta_info->FillGrid();
}
bool ToolWindowLinks::MetaDataModified() { return windows_.meta_info && windows_.meta_info->metadata_modified; }
std::string ToolWindowLinks::PixelSizeText() {
    return windows_.pixel_size ? windows_.pixel_size->PixelSize->text().toStdString() : std::string();
}
std::string ToolWindowLinks::BasicSpatialResolutionText() {
    return windows_.pixel_size ? windows_.pixel_size->BasicSR->text().toStdString() : std::string();
}
