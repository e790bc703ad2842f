// Reading and writing datasets: the whole viewing state of one inspection.
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "foundation/exceptions.h"
#include "foundation/image_guard.h"
#include "foundation/image_operation_hold.h"
#include "foundation/regular_file.h"
#include "foundation/text_helpers.h"
#include "foundation/program_identity.h"
#include "platform/dialog_service.h"
#include "services/international_ini_file.h"
#include "measurement/roi_dataset.h"
#include "services/messaging.h"
#include "shell/file_command_args.h"
#include "viewer/core/history.h"
#include "viewer/dataset/dataset_format.h"
#include "viewer/dataset/metainfo_merge.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"

namespace {


void ErrorBox(const std::string& text) { AppMessaging->Error(text.c_str()); }

// The dataset holds image operations off for its whole run, so that a remote
// command arriving while one of its boxes is open cannot swap or clear the
// image under it. Its own image and LUT loads pass: they take their own hold.
using DatasetHold = ubrix::ImageOperationHold<TViewerForm>;

}  // namespace

// The LUT a dataset names; an unreadable file lets the user pick one.
static void LoadDatasetLut(TViewerForm& form, DatasetHold& hold, const std::string& given) {
    const std::string lut = NameOnDisk(given);
    try {
        try {
            hold.Passing([&] { form.LoadLutByName(lut); });
        } catch (const ubrix::io_error&) {
            ErrorBox("Failed to load associated with the dataset LUT:\n\n" + lut +
                     "\n\nPress 'Ok' to try to select the LUT manualy.");
            hold.Passing([&] { form.OnLoadLUTClick(); });
        }
    } catch (const std::exception& e) {
        ErrorBox("Failed to load associated with the dataset look up table:\n\n" + lut +
                 "\n\ndue to the following error:\n\n" + ubrix::FailureText(e));
        throw ubrix::format_error("Dataset is inconsistent (fail to load required look up table).");
    }
}

static void LoadDatasetImage(TViewerForm& form, DatasetHold& hold, const std::string& stored,
                             const std::string& folder) {
    const std::string image = NameOnDisk(stored);
    const auto load = [&](const std::string& name) { hold.Passing([&] { form.LoadImageFile(name); }); };
    // First in the dataset's folder, then as stored; an absolute name is used
    // as it stands, since joined to the folder it would name another file.
    const auto load_relative_first = [&] {
        if (!IsAbsolute(image)) {
            try {
                load(folder + image);
                return;
            } catch (const ubrix::io_error&) {
            }
        }
        load(image);
    };
    try {
        try {
            load_relative_first();
        } catch (const ubrix::io_error&) {
            ErrorBox("Failed to load the associated with dataset image:\n\n" + stored +
                     "\n\nPress 'Ok' to try to select the image manualy.");
            const std::string chosen =
                platform::Dialogs().OpenFile(folder, platform::ParseFileFilters("All files (*.*)|*.*"));
            if (chosen.empty()) return;  // goes on without an image
            try {
                load(chosen);
            } catch (const ubrix::format_mismatch&) {
                ErrorBox("Failed to load selected image:\n\n" + chosen +
                         "\n\nsince it is not in one of the supported formats.");
                throw;
            } catch (const std::exception& e) {
                ErrorBox("Failed to load selected image:\n\n" + chosen + "\n\ndue to the following error:\n\n" +
                         ubrix::FailureText(e));
                throw;
            }
        }
    } catch (const std::exception& e) {
        ErrorBox("Failed to load associated with the dataset image:\n\n" + stored +
                 "\n\ndue to the following error:\n\n" + ubrix::FailureText(e));
        throw ubrix::format_error("Dataset is inconsistent (fail to load source image).");
    }
}

// Refuses a file that is no dataset, and regions that cannot all be loaded,
// while the viewing state is still untouched.
static void CheckDataset(InternationalIniFile& ini) {
    if (ini.ReadString("identity", "key", "") != dataset::kMagic)
        throw ubrix::format_mismatch(dataset::kNotADataset);
    if (!ini.ReadString("general_data", "image", "").empty()) measurement::CheckRoiDataset(ini);
}

// The calibration, the display's negative box and the penetrameter's defaults.
static void ApplyDatasetNumbers(TViewerForm& form, InternationalIniFile& ini) {
    const ToolWindowSet& windows = form.Windows();
    const dataset::GeneralNumbers numbers = dataset::ReadGeneralNumbers(ini);
    if (numbers.pixel_size > 0) form.SetPixelSize(numbers.pixel_size);
    form.SetBasicSpatialResolution(numbers.basic_spatial_resolution > 0 ? numbers.basic_spatial_resolution : 0.0f);

    // Its handler runs when the state changes: logged, mirrored and stored as a click.
    if (windows.levers) {
        const bool negative = ini.ReadBool("general_data", "negative_display", false);
        form.ReportFailures(nullptr, [&] { windows.levers->Model().SetChecked(levers::Box::Negative, negative); });
    }
    if (windows.penetrameter) {
        windows.penetrameter->default_attenuation_k = numbers.default_attenuation_k;
        windows.penetrameter->default_attenuation_k_precision = numbers.default_attenuation_k_precision;
    }
}

static void MergeDatasetMetaInfos(TViewerForm& form, InternationalIniFile& ini) {
    // Our writer stores every record of the image, the file's own among them,
    // perhaps edited: by key they replace the file's instead of doubling them.
    form.image.metadata = dataset::MergeMetaInfos(std::move(form.image.metadata), dataset::ReadMetaInfos(ini));
    if (TMetaInfoForm* meta_info = form.Windows().meta_info) {
        meta_info->FillGrid();
        meta_info->metadata_modified = false;
    }
}

// Older datasets kept a second LUT for densitometry; when a region measures
// with it, it becomes the main LUT, and the user is told so.
static void LoadDatasetPenetrameterLut(TViewerForm& form, DatasetHold& hold, InternationalIniFile& ini,
                                       const std::string& lut_text) {
    TRoiListForm* roi_list = form.Windows().roi_list;
    const std::string penetrameter_lut = ini.ReadString("general_data", "lut4penetrameter", "");
    if (!roi_list || penetrameter_lut.empty() || penetrameter_lut == lut_text) return;
    bool densitometry = false;
    for (const measurement::RoiRecord& r : roi_list->Rois())
        densitometry = densitometry || r.roi.kind == measurement::RoiKind::relative_penetrametry;
    if (!densitometry) return;
    AppMessaging->Warning((std::string("The dataset just loaded uses a separate linearizing\n") +
                           "LUT in densitometric measurements (by penetrameter)\n" +
                           "which differs from the main LUT.  This practice is\n" +
                           "depricated and does not supported by " + ProductName + " anymore.\n" +
                           "It is recomended instead to use the linearizing LUT\n" +
                           "as the dataset's primary LUT and always work with\n" +
                           "the linearized data.  Therefore the penetrameter's LUT\n" +
                           "will be used as the main LUT now.  Please check if it\n" +
                           "is correct, fix if neccessary and re-store the dataset\n" +
                           "to get rid of this warning in the future.")
                              .c_str());
    LoadDatasetLut(form, hold, penetrameter_lut);
}

// The dataset is the viewer's now: unmodified, named, in the recent lists.
static void FinishDatasetLoad(TViewerForm& form, const std::string& name, const std::string& folder,
                              bool has_image) {
    form.MarkUnmodified();
    form.SetDatasetName(name);
    if (form.data_history) form.data_history->Add(name);
    if (form.dir_history) form.dir_history->Add(folder);
    TRoiListForm* roi_list = form.Windows().roi_list;
    if (has_image && roi_list) {
        roi_list->SetActiveRoi(int(roi_list->Rois().size()) - 1);
        roi_list->show();
    }
}

// Replaces the viewing state with the checked dataset's, step by step; a
// failing step ends the load where it is.
static void ApplyDataset(TViewerForm& form, DatasetHold& hold, InternationalIniFile& ini, const std::string& name) {
    const ToolWindowSet& windows = form.Windows();
    form.ClearImage();
    if (windows.roi_list) windows.roi_list->ClearRois();

    const std::string lut_text = ini.ReadString("general_data", "lut", "");
    if (!lut_text.empty())
        LoadDatasetLut(form, hold, lut_text);
    else
        form.ResetLutToLinear();

    const std::string folder = FolderOf(name);
    const std::string image_text = ini.ReadString("general_data", "image", "");
    if (!image_text.empty()) LoadDatasetImage(form, hold, image_text, folder);

    ApplyDatasetNumbers(form, ini);
    MergeDatasetMetaInfos(form, ini);
    if (!image_text.empty() && windows.roi_list) windows.roi_list->LoadRoisFromDataset(ini);
    LoadDatasetPenetrameterLut(form, hold, ini, lut_text);
    FinishDatasetLoad(form, name, folder, !image_text.empty());
}

ubrix::RegularFile TViewerForm::OpenFileToLoad(const std::string& name) {
    try {
        return ubrix::OpenRegularFile(name);
    } catch (...) {
        if (data_history) data_history->Remove(name);
        throw;
    }
}

void TViewerForm::LoadDataset(const std::string& given) {
    ubrix::RequireImageOperations(ImageOperationsAllowed());
    LoadDataset(OpenFileToLoad(file_commands::AbsoluteFileName(given)));
}

void TViewerForm::LoadDataset(const ubrix::RegularFile& file) {
    ubrix::RequireImageOperations(ImageOperationsAllowed());
    const std::string name = file.name();
    DatasetHold hold(*this);
    try {
        // The magic and the values are read from the file that was checked.
        ubrix::RegularFileStream head(file), contents(file);
        if (!dataset::HasDatasetMagic(head)) throw ubrix::format_mismatch(dataset::kNotADataset);
        InternationalIniFile ini(name, contents);
        CheckDataset(ini);
        ApplyDataset(*this, hold, ini, name);
    } catch (...) {
        if (data_history) data_history->Remove(name);
        throw;
    }
}

void TViewerForm::SaveDatasetAs(const std::string& given) {
    ubrix::RequireImageOperations(ImageOperationsAllowed());
    // The dataset names the image file: an image whose pixels are not in its
    // file would be another one on loading, and its regions would go with it.
    // The pixel size and resolution the dataset stores itself.
    if (!ImageEmpty() && (image_file_name.empty() || PixelsModified()))
        throw ubrix::invalid_operation(
            "The image has no file or unsaved changes: save it with save_image_as first.");
    const std::string name = file_commands::AbsoluteFileName(given);

    dataset::DatasetContent content;
    content.image = ImageEmpty() ? std::string() : image_file_name;
    content.lut = lut.linear ? std::string() : lut_name;
    content.pixel_size = GetPixelSize();
    content.basic_spatial_resolution = GetBasicSpatialResolution();
    content.negative_display = windows_.levers && windows_.levers->Model().Checked(levers::Box::Negative);
    if (windows_.penetrameter) {
        content.default_attenuation_k = windows_.penetrameter->default_attenuation_k;
        content.default_attenuation_k_precision = windows_.penetrameter->default_attenuation_k_precision;
    }
    content.metadata = image.metadata;
    if (windows_.roi_list && !content.image.empty()) content.rois = &windows_.roi_list->Rois();

    {
        const DatasetHold hold(*this);
        dataset::WriteDataset(name, content);
    }
    if (windows_.roi_list) windows_.roi_list->ClearDatasetModified();
    if (windows_.meta_info) windows_.meta_info->metadata_modified = false;
    SetDatasetName(name);
    if (data_history) data_history->Add(name);
    if (dir_history) dir_history->Add(FolderOf(name));
}
