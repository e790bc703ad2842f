/*
 * Carries out the file, image, LUT and calibration words by driving the files role. A handler
 * takes its arguments from the call, has them checked, and only then calls the operation, so a bad
 * argument leaves the viewer untouched. Each handler returns true; failure travels as an exception
 * instead. Loading by the general word goes through LoadDatasetOrImage, which tries two readers on
 * one opened file. The handlers keep no state of their own and need roles.files to be set.
 */
#include "shell/file_commands.h"

#include <stdexcept>

#include "foundation/exceptions.h"
#include "foundation/image_guard.h"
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
    ubrix::RequireImageOperations(ops.ImageOperationsAllowed());
}

}  // namespace

// Tries the dataset reader first and falls back to the image reader only on format_mismatch. Other
// exceptions, such as an I/O error, leave at once, so a damaged dataset isn't reported as an
// unknown format. The lock is checked before the file is opened.
void LoadDatasetOrImage(FileOperations& ops, const std::string& name) {
    RequireImageOperations(ops);
    // Opened once: the image readers read the file the dataset check saw.
    const ubrix::RegularFile file = ops.OpenFileToLoad(file_commands::AbsoluteFileName(name));
    try {
        ops.LoadDataset(file);
        // Without this return a dataset that loaded would be read again as an image.
        return;
    } catch (const ubrix::format_mismatch&) {
    }
    try {
        ops.LoadImageFile(file);
    } catch (const ubrix::format_mismatch&) {
        // Replaces the image reader's own message, since by now both readers have refused the
        // file. It quotes the name as the caller gave it, not the absolute one.
        throw ubrix::format_mismatch("File " + name + " is neither a valid " + ProductName +
                                     " dataset (magic seq. check failed) nor an image in one of the supported "
                                     "formats");
    }
}

namespace file_words {

bool Close(const CommandCall&, const CommandRoles& roles) {
    roles.files->CloseMainWindow();
    return true;
}
bool Clear(const CommandCall&, const CommandRoles& roles) {
    // Must come before ClearImage, which would otherwise free pixels that a running operation
    // still uses.
    RequireImageOperations(*roles.files);
    roles.files->ClearImage();
    return true;
}
bool Acquire(const CommandCall&, const CommandRoles& roles) {
    roles.files->AcquireImage();
    return true;
}
bool LoadImage(const CommandCall& call, const CommandRoles& roles) {
    roles.files->LoadImageFile(file_commands::AbsoluteFileName(RequireFileName(call.args)));
    return true;
}
bool LoadMask(const CommandCall& call, const CommandRoles& roles) {
    roles.files->LoadOverlayMask(RequireFileName(call.args));
    return true;
}
bool EnableMask(const CommandCall& call, const CommandRoles& roles) {
    roles.files->EnableOverlayMask(ParseOnOff(call.args));
    return true;
}
bool DiscardMask(const CommandCall&, const CommandRoles& roles) {
    roles.files->DiscardOverlayMask();
    return true;
}
bool LoadDataset(const CommandCall& call, const CommandRoles& roles) {
    roles.files->LoadDataset(file_commands::AbsoluteFileName(RequireFileName(call.args)));
    return true;
}
bool Load(const CommandCall& call, const CommandRoles& roles) {
    LoadDatasetOrImage(*roles.files, RequireFileName(call.args));
    return true;
}
bool SaveImageAs(const CommandCall& call, const CommandRoles& roles) {
    FileOperations& ops = *roles.files;
    // The lock is tested before the arguments, so during a running operation a malformed command
    // reports the lock and not its format word.
    RequireImageOperations(ops);
    const file_commands::SaveImageArgs save = file_commands::ParseSaveImageAs(call.args);
    // An empty name opens the dialog and needs no format word; with a name, the parser has already
    // made sure that format_code isn't 0.
    if (save.name.empty())
        ops.ChooseSaveImageAs();
    else
        ops.SaveImageAs(save.name, save.format_code);
    return true;
}
bool SaveDatasetAs(const CommandCall& call, const CommandRoles& roles) {
    FileOperations& ops = *roles.files;
    RequireImageOperations(ops);
    std::string rest;
    // Only the first token counts as the name; whatever follows lands in rest and is not used.
    const std::string name = SplitFirstToken(call.args, &rest);
    if (name.empty())
        ops.ChooseSaveDatasetAs();
    else
        ops.SaveDatasetAs(name);
    return true;
}
bool AdjustPixels(const CommandCall& call, const CommandRoles& roles) {
    roles.files->AdjustPixels(RequireFileName(call.args));
    return true;
}
bool LoadLut(const CommandCall& call, const CommandRoles& roles) {
    roles.files->LoadLutByName(RequireFileName(call.args));
    return true;
}
bool ResetLut(const CommandCall&, const CommandRoles& roles) {
    roles.files->ResetLutToLinear();
    return true;
}
bool ApplyLut(const CommandCall&, const CommandRoles& roles) {
    roles.files->ApplyLutToImage();
    return true;
}
bool SetPixelSize(const CommandCall& call, const CommandRoles& roles) {
    // Parsing throws before the setter runs, so a rejected value neither changes the calibration
    // nor marks it as changed.
    roles.files->SetPixelSize(file_commands::ParsePixelSize(call.args));
    roles.files->MarkCalibrationChanged();
    return true;
}
bool SetBasicSpatialResolution(const CommandCall& call, const CommandRoles& roles) {
    roles.files->SetBasicSpatialResolution(file_commands::ParseBasicSpatialResolution(call.args));
    roles.files->MarkCalibrationChanged();
    return true;
}
bool PixelArithmetics(const CommandCall& call, const CommandRoles& roles) {
    const file_commands::PixelArithmeticsArgs a = file_commands::ParsePixelArithmetics(call.args);
    // An unknown operation word arrives here as -1 and is passed on, while an unknown operand kind
    // has already thrown in the parser.
    roles.files->PixelArithmetics(a.operation, a.kind, a.value, a.image, a.scale, a.offset);
    return true;
}

}  // namespace file_words

}  // namespace shell
