#include "shell/file_commands.h"

#include <cmath>
#include <stdexcept>

#include "foundation/exceptions.h"
#include "foundation/program_identity.h"
#include "foundation/text_helpers.h"
#include "shell/command_args.h"
#include "shell/file_command_args.h"

namespace shell {

namespace {

// Clearing or saving while a load, filter, acquisition or writer runs (a
// remote command arriving through its progress window) would free or change
// the pixels under it.
void RequireImageOperations(FileOperations& ops) {
    if (!ops.ImageOperationsAllowed())
        throw ubrix::invalid_operation("Image operations are not allowed at the moment");
}

}  // namespace

void LoadDatasetOrImage(FileOperations& ops, const std::string& name) {
    try {
        ops.LoadDataset(file_commands::AbsoluteFileName(name));
        return;
    } catch (const ubrix::format_mismatch&) {
    }
    try {
        ops.LoadImageFile(file_commands::AbsoluteFileName(name));
    } catch (const ubrix::format_mismatch&) {
        throw ubrix::format_mismatch("File " + name + " is neither a valid " + ProductName +
                                     " dataset (magic seq. check failed) nor an image in one of the supported "
                                     "formats");
    }
}

bool ExecuteFileCommand(FileOperations& ops, const std::string& word, const std::string& args) {
    if (word == "close") {
        ops.CloseMainWindow();
    } else if (word == "clear") {
        RequireImageOperations(ops);
        ops.ClearImage();
    } else if (word == "acquire") {
        ops.AcquireImage();
    } else if (word == "load_image") {
        ops.LoadImageFile(file_commands::AbsoluteFileName(RequireFileName(args)));
    } else if (word == "load_mask") {
        ops.LoadOverlayMask(RequireFileName(args));
    } else if (word == "enable_mask") {
        ops.EnableOverlayMask(ParseOnOff(args));
    } else if (word == "discard_mask") {
        ops.DiscardOverlayMask();
    } else if (word == "load_dataset") {
        ops.LoadDataset(file_commands::AbsoluteFileName(RequireFileName(args)));
    } else if (word == "load") {
        LoadDatasetOrImage(ops, RequireFileName(args));
    } else if (word == "save_image_as") {
        RequireImageOperations(ops);
        const file_commands::SaveImageArgs save = file_commands::ParseSaveImageAs(args);
        if (save.name.empty())
            ops.ChooseSaveImageAs();
        else
            ops.SaveImageAs(save.name, save.format_code);
    } else if (word == "save_dataset_as") {
        RequireImageOperations(ops);
        std::string rest;
        const std::string name = SplitFirstToken(args, &rest);
        if (name.empty())
            ops.ChooseSaveDatasetAs();
        else
            ops.SaveDatasetAs(name);
    } else if (word == "adjust_pixels") {
        ops.AdjustPixels(RequireFileName(args));
    } else if (word == "load_lut") {
        ops.LoadLutByName(RequireFileName(args));
    } else if (word == "reset_lut") {
        ops.ResetLutToLinear();
    } else if (word == "apply_lut") {
        ops.ApplyLutToImage();
    } else if (word == "set_pixelsize") {
        ops.SetPixelSize(file_commands::ParsePixelSize(args));
        ops.MarkImageModified();
    } else if (word == "set_basicspatialresolution") {
        ops.SetBasicSpatialResolution(file_commands::ParseBasicSpatialResolution(args));
        ops.MarkImageModified();
    } else if (word == "pixel_arithmetics") {
        const file_commands::PixelArithmeticsArgs a = file_commands::ParsePixelArithmetics(args);
        // An infinite or NaN operand, scale or offset would fill the image with
        // values of no meaning: the image stays as it is and nothing is done.
        if (!std::isfinite(a.value) || !std::isfinite(a.scale) || !std::isfinite(a.offset)) return false;
        ops.PixelArithmetics(a.operation, a.kind, a.value, a.image, a.scale, a.offset);
    } else {
        return false;
    }
    return true;
}

}  // namespace shell
