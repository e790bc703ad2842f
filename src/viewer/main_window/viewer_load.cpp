// Loading and acquiring the viewed image, value LUTs, the overlay mask, the
// pixel size and saving.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "placement/window_placement.h"
#include "foundation/exceptions.h"
#include "foundation/image_guard.h"
#include "foundation/image_operation_hold.h"
#include "image_input/load_image.h"
#include "image_input/twain/acquire.h"
#include "image_output/save_image.h"
#include "image_output/tiff_writer.h"
#include "platform/dialog_service.h"
#include "services/messaging.h"
#include "services/progress_in_window.h"
#include "services/registrator.h"
#include "shell/quote_file_name.h"
#include "viewer/display/glimmet.h"
#include "foundation/text_helpers.h"
#include "shell/fit_zoom.h"
#include "viewer/loading/image_file_load.h"
#include "viewer/loading/image_save.h"
#include "viewer/loading/overlay_mask_load.h"
#include "viewer/loading/value_lut.h"
#include "viewer/main_window/item_wiring.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/metainfo/meta_info_form.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/roi_list/roi_list_form.h"
#include "viewer/widgets/wait_cursor.h"

namespace {

// Without a settings store the result is an empty string and *exists is false; exists lets a
// caller tell a missing setting from one stored empty.
std::string FetchSetting(const char* name, bool* exists = nullptr) {
    std::string value;
    const bool found = AppRegistrator && AppRegistrator->FetchString(name, &value);
    if (exists) *exists = found;
    return value;
}

// Descriptions and patterns alternate, separated by bars. The closing bar is needed because
// OnLoadOverlayMenuItemClick appends "All files" directly after it.
const char* const kImageFilters =
    "TIFF images (*.tif;*.tiff)|*.tif;*.tiff|DICOM/DICONDE images (*.dcm)|*.dcm|DICOM XML images (non-standard) "
    "(*.xml)|*.xml|AVS fields (*.fld)|*.fld|SunVision rasterfiles (*.vff)|*.vff|DBA ScanManager files "
    "(*.im;*.dba)|*.im;*.dba|Heimann images (*.his;*.dig)|*.his;*.dig|RADView images (*.lmg)|*.lmg|Duerr images "
    "(*.xyz)|*.xyz|PNG image (*.png)|*.png|MS-Windows bitmaps (*.bmp)|*.bmp|ASCII encoded images "
    "(*.ascii)|*.ascii|";

// Gives LoadImageFileThrough its access to the form. One object serves one load and is destroyed
// when LoadImageFile returns.
class FormImageLoad : public ImageFileLoadHost {
public:
    explicit FormImageLoad(TViewerForm& form) : f(form) {}
    bool ImageOperationsAllowed() override { return f.ImageOperationsAllowed(); }
    void AllowImageOperations(bool allow) override { f.EnableUserInterface(allow); }
    void ReadImage(const ubrix::RegularFile& file) override {
        {
            // The file is read straight into the form's image, not into a temporary. The inner
            // scope takes the progress display away before the wait cursor appears.
            ProgressInterfaceInWindow progress(&f);
            LoadImage<unsigned short>(file, &f.image, &progress);
        }
        // Kept as a member so that the wait cursor outlasts this call and stays until the host is
        // destroyed, covering the presentation of the image too.
        wait.emplace();
    }
    const ip::RasterImage<unsigned short>& Image() override { return f.image; }
    void PresentLoadedImage(const std::string& name, const FilePixelSize& pixel_size) override {
        if (pixel_size.non_square_warning) AppMessaging->Warning(NonSquarePixelsWarning().c_str());
        // Also writes the size into the new image and updates the calibration status, so it must
        // follow the read.
        f.SetPixelSize(pixel_size.millimetres);
        f.DiscardOverlayMask();
        f.SetBasicSpatialResolution(0);
        f.EnableMainControls(true);
        // A drag begun on the previous image must not continue on this one.
        f.drag_state = viewer::DragState::None;
        if (TRoiListForm* regions = f.Windows().roi_list) regions->ClearRois();
        f.ShowStatusText(1, "");
        f.UpdateCalibrationStatus();
        // (-1, -1) is no pixel of the image, so the readout does not keep a value of the previous
        // one.
        f.ShowPixelInfo(-1, -1);
        f.ShowFitted();
        if (AppRegistrator) AppRegistrator->IncrementInt("image_opens_counter");
        f.SetImageFileName(name);
        // The image came from a single file, so a dataset name left from before no longer applies.
        f.SetDatasetName("");
        if (f.data_history) f.data_history->Add(name);
        if (f.dir_history) f.dir_history->Add(FolderOf(name));
        // The image is its file's.
        f.MarkUnmodified();
        // Unmarked is passed right after MarkUnmodified; AcquireImage, whose image has no file,
        // takes the default instead.
        f.OnImageReplaced(viewer::Marking::Unmarked);
    }
    void ShowLutControls() override { f.ShowLutControls(); }
    void ClearImage() override { f.ClearImage(); }
    void RemoveFromRecentData(const std::string& name) override {
        if (f.data_history) f.data_history->Remove(name);
    }

private:
    TViewerForm& f;
    std::optional<WaitCursor> wait;
};

// The mask's counterpart of FormImageLoad: the same progress, then wait cursor sequence, but
// reading 8-bit pixels into the mask it is handed.
class FormMaskLoad : public OverlayMaskHost {
public:
    explicit FormMaskLoad(TViewerForm& form) : f(form) {}
    void DiscardOverlayMask() override { f.DiscardOverlayMask(); }
    void ReadMask(const std::string& name, OverlayMask& mask) override {
        {
            ProgressInterfaceInWindow progress(&f);
            LoadImage<unsigned char>(name.c_str(), &mask, &progress);
        }
        wait.emplace();
    }
    // False when there is no display or when the display refuses the mask.
    bool ShowMask(OverlayMask& mask) override { return f.display && f.display->SetMask(&mask); }
    void SetMaskControls(const MaskControlState& state) override { f.ShowMaskControls(state); }

private:
    TViewerForm& f;
    std::optional<WaitCursor> wait;
};

class FormImageSave : public ImageSaveHost {
public:
    explicit FormImageSave(TViewerForm& form) : f(form) {}
    bool ImageOperationsAllowed() override { return f.ImageOperationsAllowed(); }
    void AllowImageOperations(bool allow) override { f.AllowImageOperations(allow); }
    void WriteImage(const std::string& name, int code) override {
        // The display's LUT and palette go along for formats that store the picture as shown;
        // DisplayLut() is null when there is no display.
        const DisplayPalette palette = MakeDisplayPalette();
        ProgressInterfaceInWindow progress(&f);
        ::SaveImageAs(f.image, name.c_str(), code, f.DisplayLut(), &palette, &progress);
        // For the two TIFF formats the software entry is also recorded in the metadata of the
        // image in memory, and the meta info window is refilled to show it. This comes after the
        // write, so a write that throws leaves the metadata alone.
        if (code == SaveFormatTiff || code == SaveFormatLzwTiff) {
            RecordWrittenSoftware(&f.image.metadata);
            if (TMetaInfoForm* meta = f.Windows().meta_info) meta->FillGrid();
        }
    }
    void RecordSavedImage(const std::string& name) override {
        // From here on the window stands for the newly written file, not the one the image was
        // loaded from.
        f.SetImageFileName(name);
        f.MarkUnmodified();
    }

private:
    TViewerForm& f;
};

}  // namespace

// ---- the viewed image ----

void TViewerForm::ShowFitted() {
    // Without a display the control's size is passed as 0 by 0.
    const float zoom = FitZoom(image.width, image.height, display ? display->ControlWidth() : 0,
                               display ? display->ControlHeight() : 0, kSmallestZoom);
    // The display gets the image and its zoom in one call; SetZoom then follows with the same zoom
    // and no position.
    if (display) display->SetImageAndZoom(&image, zoom);
    SetZoom(zoom, UndefinedInt, UndefinedInt);
}

void TViewerForm::LoadImageFile(const std::string& name) {
    FormImageLoad host(*this);
    LoadImageFileThrough(host, name);
}

void TViewerForm::LoadImageFile(const ubrix::RegularFile& file) {
    FormImageLoad host(*this);
    LoadImageFileThrough(host, file);
}

void TViewerForm::AcquireImage() {
    // Throws before anything is touched, so a refused acquisition leaves the current image in
    // place.
    ubrix::RequireImageOperations(ImageOperationsAllowed());
    drag_state = viewer::DragState::None;
    // Outside the try: on a failure the hold ends after the image is cleared.
    std::optional<ubrix::ImageOperationHold<TViewerForm>> hold;
    // Any exception in this block, even one raised before the scanner is reached, clears the image
    // and is rethrown for the caller to report.
    try {
        if (windows_.roi_list) windows_.roi_list->ClearRois();
        ShowStatusText(1, "");
        UpdateCalibrationStatus();
        ShowPixelInfo(-1, -1);
        // Taken after the readouts are reset and before the acquisition, so image operations are
        // held off while the image is being replaced.
        hold.emplace(*this);
        {
            ProgressInterfaceInWindow progress(this);
            TwainAcquirer.Acquire(&image, &progress);
        }
        // Created only now because NeedsHourglass judges the image just acquired, not the previous
        // one.
        WaitCursor wait(ubrix::NeedsHourglass(image));
        ShowFitted();
        // An acquired image has no file, so the name is emptied.
        SetImageFileName("");
        OnImageReplaced();
        // Released by hand on success, so that the LUT controls are set after the hold has ended.
        hold->Release();
        ShowLutControls();
    } catch (...) {
        ClearImage();
        throw;
    }
}

void TViewerForm::SaveImageAs(const std::string& name, int code) {
    FormImageSave host(*this);
    SaveImageThrough(host, name, code);
}

// The pointer leads into the display control and is valid only as long as that control; null when
// there is none.
const ip::Lut<unsigned short, unsigned char>* TViewerForm::DisplayLut() const {
    return display ? &display->display_lut : nullptr;
}

// ---- value LUT ----

void TViewerForm::ShowLutControls() {
    // The state is worked out from the LUT and from whether there is an image, so this has to run
    // again after either changes. The menu item and the button for resetting share one flag.
    const LutControlState state = LutControls(lut, ImageEmpty());
    if (ResetToLinearLutMenu) ResetToLinearLutMenu->setEnabled(state.reset_enabled);
    if (ResetLutToolButton) ResetLutToolButton->setEnabled(state.reset_enabled);
    if (TransformViaCurrentLutMenu) TransformViaCurrentLutMenu->setEnabled(state.transform_enabled);
}

void TViewerForm::ShowLutThroughDisplay() {
    // Callers change lut first and then come here: the readouts are refreshed even without a
    // display, and the display is pointed at the form's own lut.
    UpdateCalibrationStatus();
    ShowPixelInfo(-1, -1);
    if (display) {
        display->value_lut = &lut;
        // UpdateLUT goes before UpdateVideo so that the picture is redrawn with the new table.
        display->UpdateLUT();
        display->UpdateVideo();
    }
}

void TViewerForm::LoadLutByName(const std::string& name) {
    // An empty name stands for the linear LUT, so load_lut without a name amounts to a reset.
    if (name.empty()) {
        ResetLutToLinear();
        return;
    }
    WaitCursor wait;
    // The name is taken relative to the stored directory, which is why OnLoadLUTClick stores the
    // directory before it issues the command.
    const std::string path = LutFilePath(FetchSetting("lut_directory"), name);
    // On a result of 0 the method ends without an exception, and lut_name, the display and the
    // controls stay as they were.
    if (LoadAsciiLut(&lut, path) == 0) return;
    lut_name = name;
    ShowLutThroughDisplay();
    // Loading a LUT changes how pixels read, not the stored pixels, hence Unmarked;
    // ApplyLutToImage, which rewrites them, calls MarkPixelsChanged.
    OnPixelValuesChanged(viewer::Marking::Unmarked);
    ShowLutControls();
}

void TViewerForm::ResetLutToLinear() {
    WaitCursor wait(ubrix::NeedsHourglass(image));
    lut.SetLinear();
    lut_name.clear();
    ShowLutThroughDisplay();
    OnPixelValuesChanged(viewer::Marking::Unmarked);
    ShowLutControls();
}

void TViewerForm::ApplyLutToImage() {
    ubrix::RequireImageOperations(ImageOperationsAllowed());
    WaitCursor wait(ubrix::NeedsHourglass(image));
    // Source and destination are the same image, so the raw values are overwritten in place.
    TransformThroughLut(&image, &lut, &image);
    MarkPixelsChanged();
    // The LUT is now part of the pixels and has to become linear, or it would count twice: if it
    // maps 100 to 250, the pixel now holds 250 and must not be mapped again. It must come after
    // the transform, which still needs the old table.
    lut.SetLinear();
    if (display) display->SetImage(&image);
    lut_name.clear();
    ShowLutThroughDisplay();
    ShowLutControls();
}

bool TViewerForm::AskApplyLutFirst() {
    // A linear LUT has nothing to apply, so processing goes on without a question.
    if (lut.linear) return false;
    // Only asks and changes nothing; on true the caller has to apply the LUT itself. Any answer
    // other than Yes counts as No.
    return platform::Dialogs().Ask(platform::MessageKind::Question,
                                   "Apply current LUT before processing?\n\n(answering \"No\" will lead to the "
                                   "processing of raw image data\nkeeping the LUT activated, what may cause "
                                   "unexpected results)",
                                   platform::Buttons::YesNo) == platform::Answer::Yes;
}

void TViewerForm::OnLoadLUTClick() {
    const char* lead_in = "Failed to load LUT due to the following error:\n\n";
    // Covers the dialog and the settings. A failing load_lut is reported by IssueCommand, which
    // returns false instead of throwing, so the user sees one box.
    ReportFailures(lead_in, [&] {
        const std::string file = platform::Dialogs().OpenFile(
            FetchSetting("lut_directory"),
            platform::ParseFileFilters("ASCII LookUp Tables (*.txt)|*.txt|All files (*.*)|*.*"));
        // An empty result means the user cancelled; the settings stay untouched.
        if (file.empty()) return;
        // Must precede the command, because LoadLutByName builds the path from this setting. It
        // stays stored even if the load then fails.
        if (AppRegistrator) AppRegistrator->StoreString("lut_directory", FolderOf(file));
        // Cuts the folder off the front of the path: if FolderOf gives "/luts/" (6 characters),
        // "/luts/film.txt" leaves "film.txt", which is then quoted for the command line.
        const std::string text = QuoteFileName(file.substr(FolderOf(file).size()));
        // viewer_lut is stored only after the command succeeded, and in its quoted form.
        if (IssueCommand(MirrorCategory::LutLoadReset, "load_lut", text, lead_in) && AppRegistrator)
            AppRegistrator->StoreString("viewer_lut", text);
    });
}

void TViewerForm::OnResetToLinearLutClick() {
    // The setting is emptied only when the reset succeeded; an empty name is also what
    // LoadLutByName takes as linear.
    if (IssueCommand(MirrorCategory::LutLoadReset, "reset_lut", "",
                     "Failed to reset LUT due to the following error:\n\n") &&
        AppRegistrator)
        AppRegistrator->StoreString("viewer_lut", "");
}

void TViewerForm::OnTransformViaCurrentLutClick() {
    // Throws outside IssueCommand, so a caller has to catch it: ConnectLoading passes a lead-in
    // for this, and the Image menu's host wraps the call in ReportFailures.
    ubrix::RequireImageOperations(ImageOperationsAllowed());
    IssueCommand(MirrorCategory::LutLoadReset, "apply_lut", "",
                 "Failed to convert image via current LUT due to the following error:\n\n");
}

// ---- overlay mask ----

void TViewerForm::ShowMaskControls(const MaskControlState& state) {
    // Qt's setChecked does not emit triggered, so moving the marks here is not taken for a click.
    // Each control may be absent and is tested on its own.
    if (ShowOverlayMenuItem) {
        ShowOverlayMenuItem->setEnabled(state.show_enabled);
        ShowOverlayMenuItem->setChecked(state.show_checked);
    }
    if (DiscardOverlayMenuItem) DiscardOverlayMenuItem->setEnabled(state.discard_enabled);
    if (MaskToolButton) {
        MaskToolButton->setEnabled(state.button_enabled);
        MaskToolButton->setChecked(state.button_down);
    }
}

void TViewerForm::LoadOverlayMask(const std::string& name) {
    FormMaskLoad host(*this);
    // The host shows and reports, while the mask itself is kept in the form's overlay_mask, where
    // EnableOverlayMask finds it later.
    LoadOverlayMaskThrough(host, name, overlay_mask, image);
}

void TViewerForm::EnableOverlayMask(bool show) {
    const bool loaded = !overlay_mask.empty();
    // The tests run left to right, so SetMask is reached only for a loaded mask that fits the
    // image. The result is what is really shown, not what was asked for.
    const bool shown =
        show && loaded && MaskFitsImage(overlay_mask, image) && display && display->SetMask(&overlay_mask);
    // A request that cannot be met takes the mask off instead of throwing. With show true and a
    // mask that does not fit, shown is false, the display gets null and the check mark goes off.
    if (!shown && display) display->SetMask(nullptr);
    // The enabled states stay; only the check mark and the button follow.
    MaskControlState state = MaskControls(true, shown);
    // Each enabled state is read back from its control; where the control is missing, having a
    // loaded mask stands in for it.
    state.show_enabled = ShowOverlayMenuItem ? ShowOverlayMenuItem->isEnabled() : loaded;
    state.discard_enabled = DiscardOverlayMenuItem ? DiscardOverlayMenuItem->isEnabled() : loaded;
    state.button_enabled = MaskToolButton ? MaskToolButton->isEnabled() : loaded;
    ShowMaskControls(state);
}

void TViewerForm::DiscardOverlayMask() {
    // The display lets go of the mask before its pixels are cleared, so it is not left showing an
    // emptied one.
    if (display) display->SetMask(nullptr);
    overlay_mask.clear();
    ShowMaskControls(MaskControls(false, false));
}

void TViewerForm::OnLoadOverlayMenuItemClick() {
    ReportFailures("Failed due to the following error:\n\n", [&] {
        // The history is read again before its first entry is used as the starting folder; without
        // a history the folder is empty.
        if (dir_history) dir_history->Load();
        const std::string folder = dir_history ? dir_history->Get(0) : std::string();
        const std::string file = platform::Dialogs().OpenFile(
            folder,
            platform::ParseFileFilters(std::string("All known image types|*.tif;*.tiff;*.vff;*.fld;*.dcm;*.xml;*.im;"
                                                   "*.dba;*.his;*.dig;*.lmg;*.xyz;*.png;*.bmp;*.ascii|") +
                                       kImageFilters + "All files (*.*)|*.*"));
        if (file.empty()) return;
        const std::string quoted = QuoteFileName(file);
        // Kept in a named string because IssueCommand takes a plain character pointer, which must
        // stay valid during the call.
        const std::string lead_in = "Failed to load:\n\n" + quoted + "\n\ndue to the following error:\n\n";
        IssueCommand(MirrorCategory::OtherCommands, "load_mask", quoted, lead_in.c_str());
    });
}

void TViewerForm::ToggleOverlayMaskClick() {
    // The action has already flipped its own check mark; the display says what is shown.
    const bool shown = display && display->mask != nullptr;
    // The command asks for the opposite of what the display shows. No lead-in is given, so a
    // failure shows the error text alone.
    IssueCommand(MirrorCategory::OtherCommands, "enable_mask", shown ? "false" : "true");
    // Asked again because the command may fail or the mask may be refused. If a hidden mask does
    // not fit, the click has ticked the item, enable_mask true shows nothing, now is false and the
    // tick is removed.
    const bool now = display && display->mask != nullptr;
    if (ShowOverlayMenuItem) ShowOverlayMenuItem->setChecked(now);
    if (MaskToolButton) MaskToolButton->setChecked(now);
}

void TViewerForm::OnDiscardOverlayMenuItemClick() {
    IssueCommand(MirrorCategory::OtherCommands, "discard_mask", "");
}

// ---- pixel size and basic spatial resolution ----

void TViewerForm::SetPixelSize(float mm) {
    // The pixel size window's editors hold the value, so without that window nothing is stored,
    // not even in the image.
    if (!windows_.pixel_size) return;
    windows_.pixel_size->Editors().SetPixelSize(mm);
    // Read back from the editors, so the image carries the value they report. The image keeps
    // micrometres: 0.05 mm becomes 50.
    const float um = GetPixelSize() * 1000;
    image.pixel_size_x = um;
    image.pixel_size_y = um;
    UpdateCalibrationStatus();
    // Comes last because the regions' values have to be worked out with the new pixel size.
    if (windows_.roi_list) windows_.roi_list->RecalculateValues();
}

// 0 means there is no pixel size window to ask.
float TViewerForm::GetPixelSize() { return windows_.pixel_size ? windows_.pixel_size->Editors().GetPixelSize() : 0; }

void TViewerForm::SetBasicSpatialResolution(float mm) {
    if (!windows_.pixel_size) return;
    windows_.pixel_size->Editors().SetBasicSpatialResolution(mm);
    // The editors are set first, so the status, the readout and the region statistics are
    // refreshed from the new value.
    UpdateCalibrationStatus();
    ShowPixelInfo(-1, -1);
    if (windows_.roi_list) windows_.roi_list->RefreshStatistics();
}

float TViewerForm::GetBasicSpatialResolution() {
    return windows_.pixel_size ? windows_.pixel_size->Editors().GetBasicSpatialResolution() : 0;
}

void TViewerForm::OnPixelsizeMenuItemClick() {
    if (!windows_.pixel_size) return;
    // The item works as a toggle with three cases: a normally shown window is closed, one that is
    // visible in another state, such as minimised, is brought back, and a hidden one is opened at
    // the cursor.
    if (windows_.pixel_size->ShownNormally()) {
        windows_.pixel_size->close();
        return;
    }
    if (windows_.pixel_size->isVisible()) return windows_.pixel_size->BringBack();
    // Placed before show(), so the window does not appear elsewhere and then jump.
    windows_.pixel_size->PlaceFrameAt(QCursor::pos().x(), QCursor::pos().y());
    windows_.pixel_size->show();
}

// ---- wiring ----

void TViewerForm::ConnectLoading() {
    // Menu items and their tool buttons share one handler, so both issue the same command line.
    OnTriggered(*this, LoadLutMenu, &TViewerForm::OnLoadLUTClick);
    OnTriggered(*this, LoadLutToolButton, &TViewerForm::OnLoadLUTClick);
    OnTriggered(*this, ResetToLinearLutMenu, &TViewerForm::OnResetToLinearLutClick);
    OnTriggered(*this, ResetLutToolButton, &TViewerForm::OnResetToLinearLutClick);
    // This handler can throw before it reaches IssueCommand, so the wiring is given the lead-in
    // for that error.
    OnTriggered(*this, TransformViaCurrentLutMenu, &TViewerForm::OnTransformViaCurrentLutClick,
                "Failed to convert image via current LUT due to the following error:\n\n");
    OnTriggered(*this, LoadOverlayMenuItem, &TViewerForm::OnLoadOverlayMenuItemClick);
    OnTriggered(*this, ShowOverlayMenuItem, &TViewerForm::ToggleOverlayMaskClick);
    OnTriggered(*this, MaskToolButton, &TViewerForm::ToggleOverlayMaskClick);
    OnTriggered(*this, DiscardOverlayMenuItem, &TViewerForm::OnDiscardOverlayMenuItemClick);
    OnTriggered(*this, PixelsizeMenuItem, &TViewerForm::OnPixelsizeMenuItemClick);
}
