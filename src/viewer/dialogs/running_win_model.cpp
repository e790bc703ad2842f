/*
 * Holds the choice of neighbourhood and filter, checks it and writes it out as a command word with
 * arguments. The constructor restores the remembered state, the handlers change it while the
 * dialog is open, OnOkClick confirms it and OnFormClose stores it. Values of options not chosen
 * are kept and stored too, so switching back finds them again.
 */
#include "viewer/dialogs/running_win_model.h"

#include <stdexcept>

#include "foundation/constants.h"
#include "foundation/text_helpers.h"
#include "platform/dialog_service.h"
#include "services/registrator.h"
#include "shell/quote_file_name.h"

namespace dialogs {

RunningWinModel::RunningWinModel(Registrator* settings) : settings_(settings) {
    for (controls::EditableIntModel* f : {&XSize, &YSize, &Offset}) f->Value = UndefinedInt;
    HiBoost.Value = UndefinedFloat;
    int mask_type = 0;
    // Only a stored 1 selects the mask; any other number, or no settings, keeps the rectangle.
    if (settings_ && settings_->FetchInt("running_win_masktype", &mask_type) && mask_type == 1)
        OnArbitraryMaskRadioButtonClick();
    for (controls::EditableIntModel* f : {&XSize, &YSize}) {
        f->Min = 1;
        f->Max = 32767;
    }
    FetchField(settings_, "running_win_xsize", XSize);
    FetchField(settings_, "running_win_ysize", YSize);
    if (settings_) settings_->FetchString("running_win_mask", &MaskName);
    int proc_type = -1;
    // The range is checked before the cast, so a stored 3 is ignored and the type stays LowPass
    // instead of becoming a value with no enumerator.
    if (settings_ && settings_->FetchInt("running_win_proctype", &proc_type) && proc_type >= 0 && proc_type <= 2)
        ChooseType(Type(proc_type));
    Offset.Min = 0;
    Offset.Max = 65535;
    HiBoost.Min = 0.001f;
    HiBoost.Max = 1000;
    FetchField(settings_, "running_win_hi-pass_offset", Offset);
    FetchField(settings_, "running_win_hi-boost", HiBoost);
}

void RunningWinModel::OnMaskNameEditExit() {
    // An empty name counts as not yet given and is shown normally; only a name without an existing
    // file is marked invalid.
    mask_name_colours = MaskName.empty() || IsExistingFile(MaskName) ? NameColours::Normal : NameColours::Invalid;
}

void RunningWinModel::OnBroseButtonClick() {
    std::string folder;
    if (settings_) settings_->FetchString("binary_mask_dir", &folder);
    const std::string file = platform::Dialogs().OpenFile(
        folder, platform::ParseFileFilters("ASCII binary masks (*.txt)|*.txt|All files (*.*)|*.*"));
    // An empty result leaves the name, its colours and the remembered folder as they were.
    if (file.empty()) return;
    MaskName = file;
    // The name changed without the field being edited, so its colours are worked out again here.
    OnMaskNameEditExit();
    if (settings_) settings_->StoreString("binary_mask_dir", FolderOf(file));
}

bool RunningWinModel::OnOkClick() {
    // Only the chosen neighbourhood is checked: an invalid size does not block Ok when a mask is
    // used, nor a wrong mask name when a rectangle is.
    const bool neighbourhood =
        mask_chosen ? IsExistingFile(MaskName) : XSize.HasValidValue() && YSize.HasValidValue();
    if (!neighbourhood) return false;
    // The same holds for the filter: the offset matters only for high-pass and the factor only for
    // high-boost.
    const bool kind = type == Type::LowPass || (type == Type::HighPass && Offset.HasValidValue()) ||
                      (type == Type::HighBoost && HiBoost.HasValidValue());
    if (!kind) return false;
    confirmed = true;
    return true;
}

void RunningWinModel::OnFormClose() {
    if (!settings_) return;
    settings_->StoreInt("running_win_masktype", mask_chosen ? 1 : 0);
    StoreValidField(settings_, "running_win_xsize", XSize);
    StoreValidField(settings_, "running_win_ysize", YSize);
    // Unlike the numbers, the name is stored unchecked, even when it is empty or no such file
    // exists.
    settings_->StoreString("running_win_mask", MaskName);
    settings_->StoreInt("running_win_proctype", int(type));
    StoreValidField(settings_, "running_win_hi-pass_offset", Offset);
    StoreValidField(settings_, "running_win_hi-boost", HiBoost);
}

RunningWinModel::Line RunningWinModel::CommandLine(bool median) const {
    std::string kind;
    switch (type) {
        case Type::LowPass: kind = " lowpass"; break;
        // An invalid offset or factor does not stop the command; 2047 or 1 takes its place.
        case Type::HighPass: kind = " highpass " + std::to_string(Offset.HasValidValue() ? Offset.Value : 2047); break;
        case Type::HighBoost: kind = " highboost " + TwoDecimals(HiBoost.HasValidValue() ? HiBoost.Value : 1.0f); break;
    }
    // A 3 by 5 rectangle with high-pass offset 100 and median true gives the word "running_median"
    // and the arguments "3 5 highpass 100".
    if (!mask_chosen && XSize.HasValidValue() && YSize.HasValidValue())
        return {median ? "running_median" : "running_mean",
                std::to_string(XSize.Value) + " " + std::to_string(YSize.Value) + kind};
    // A non-empty name is enough here; whether the file exists is tested in OnOkClick.
    if (mask_chosen && !MaskName.empty())
        return {median ? "running_maskmedian" : "running_maskmean", QuoteFileName(MaskName) + kind};
    throw std::invalid_argument("Inconsistent parameters provided");
}

}  // namespace dialogs
