// The running window dialog's state and rules without a window: a rectangular
// window or a mask file, low-pass, high-pass with an offset or high-boost with
// a factor, the enabling that follows the choices, the mask name's colours,
// browsing for a mask, Ok's check, the remembered values and the line of the
// running mean or median.
#pragma once

#include <string>

#include "controls/editable_number_model.h"
#include "viewer/dialogs/dialog_fields.h"

class Registrator;

namespace dialogs {

class RunningWinModel {
public:
    enum class Type { LowPass = 0, HighPass = 1, HighBoost = 2 };

    // Restores the remembered choices and values (settings may be null).
    explicit RunningWinModel(Registrator* settings);

    bool mask_chosen = false;  // else the rectangular window
    controls::EditableIntModel XSize;
    controls::EditableIntModel YSize;
    std::string MaskName;
    NameColours mask_name_colours = NameColours::Normal;
    Type type = Type::LowPass;
    controls::EditableIntModel Offset;
    controls::EditableFloatModel HiBoost;
    bool confirmed = false;
    std::string caption = "Running <win_operation_name>";

    // What the choices leave enabled.
    bool SizesEnabled() const { return !mask_chosen; }
    bool MaskEnabled() const { return mask_chosen; }
    bool OffsetEnabled() const { return type == Type::HighPass; }
    bool HiBoostEnabled() const { return type == Type::HighBoost; }

    void RectangularWinRadioButtonClick() { mask_chosen = false; }
    void OnArbitraryMaskRadioButtonClick() { mask_chosen = true; }
    void ChooseType(Type t) { type = t; }
    void OnMaskNameEditEnter() { mask_name_colours = NameColours::Editing; }
    // The name was left (MaskName holds the text).
    void OnMaskNameEditExit();
    // The open dialog at binary_mask_dir; a chosen file becomes the name and
    // its folder is remembered at once.
    void OnBroseButtonClick();
    // True when the dialog is to close.
    bool OnOkClick();
    // Every close: the choices, the valid numbers and the name are remembered.
    void OnFormClose();

    // The command word and arguments of the running mean (median when median
    // is true). Throws std::invalid_argument "Inconsistent parameters
    // provided" when neither a valid window nor a mask name is given.
    struct Line {
        std::string word;
        std::string args;
    };
    Line CommandLine(bool median) const;

private:
    Registrator* settings_;
};

}  // namespace dialogs
