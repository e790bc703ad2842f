// The fields of the pixel-arithmetic dialog that the Image menu's handler
// reads after the modal run, as they stand when the dialog has closed.
#pragma once

#include <string>

namespace dialogs {

class PixelArithmeticFields {
public:
    virtual ~PixelArithmeticFields() = default;

    // Set only by an Ok that accepted the fields.
    virtual bool confirmed() const = 0;
    // The operation list's selected index into PixelOperationWords, -1 for none.
    virtual int SelectedOperation() const = 0;
    // The operand: random field, else image, else scalar.
    virtual bool RndChecked() const = 0;
    virtual bool ImageChecked() const = 0;
    // The numeric fields' texts as shown, with the user's decimal separator.
    virtual std::string SigmaText() const = 0;
    virtual std::string ScalarText() const = 0;
    virtual std::string NormalizationScaleText() const = 0;
    virtual std::string NormalizationOffsetText() const = 0;
    // The image name as typed.
    virtual std::string ImageNameText() const = 0;
};

}  // namespace dialogs
