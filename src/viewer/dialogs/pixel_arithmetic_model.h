// The pixel-arithmetic dialog's state and rules without a window: the
// operation, the second operand (scalar, image file or random field) with the
// enabling each choice gives, the image name's colours, browsing for the
// image, Ok's checks with their messages, and "Remember as default". It is
// what the Image menu's handler reads after the modal run.
#pragma once

#include <string>

#include "controls/editable_number_model.h"
#include "viewer/dialogs/dialog_fields.h"
#include "viewer/dialogs/pixel_arithmetic_fields.h"

class Registrator;

namespace dialogs {

class PixelArithmeticModel final : public PixelArithmeticFields {
public:
    enum class Operand { Scalar = 0, Image = 1, Random = 2 };

    // Lists nothing itself; restores the stored defaults (settings may be null).
    explicit PixelArithmeticModel(Registrator* settings);

    // A numeric field with the text it shows (the user's decimal separator).
    struct Field {
        controls::EditableFloatModel number;
        std::string text;
    };

    int operation = -1;  // index into PixelOperationWords, -1 for none
    Operand operand = Operand::Scalar;
    Field Scalar, Sigma, NormalizationScale, NormalizationOffset;
    std::string ImageName;
    NameColours image_name_colours = NameColours::Normal;
    bool ok = false;

    // As designed all three value fields are enabled and only Browse is not,
    // until a radio button becomes checked.
    bool ScalarEnabled() const { return !rule_ran_ || operand == Operand::Scalar; }
    bool ImageNameEnabled() const { return !rule_ran_ || operand == Operand::Image; }
    bool BrowseEnabled() const { return rule_ran_ && operand == Operand::Image; }
    bool SigmaEnabled() const { return !rule_ran_ || operand == Operand::Random; }

    // A radio button becomes checked (the checked one again runs nothing).
    void Choose(Operand chosen);
    void OnImageNameEditEnter();
    void OnImageNameEditExit();
    // The open dialog in the name's folder; a chosen file becomes the name.
    void OnBrowseButtonClick();
    void OnRememberButtonClick();
    // The checks in order; the first failure is shown as an error and keeps
    // the dialog open (false).
    bool OnOkClick();

    // PixelArithmeticFields
    bool confirmed() const override { return ok; }
    int SelectedOperation() const override { return operation; }
    bool RndChecked() const override { return operand == Operand::Random; }
    bool ImageChecked() const override { return operand == Operand::Image; }
    std::string SigmaText() const override { return Sigma.text; }
    std::string ScalarText() const override { return Scalar.text; }
    std::string NormalizationScaleText() const override { return NormalizationScale.text; }
    std::string NormalizationOffsetText() const override { return NormalizationOffset.text; }
    std::string ImageNameText() const override { return ImageName; }

private:
    // Sets a field and its text as the control's UpdateText does, only when
    // the value differs.
    static void Set(Field& field, float value);
    void Fetch(const char* name, Field& field);

    Registrator* settings_;
    bool rule_ran_ = false;
};

}  // namespace dialogs
