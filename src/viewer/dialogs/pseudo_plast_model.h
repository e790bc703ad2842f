// The pseudo-plastic relief dialog's state and rules without a window: the
// two shifts and the grey-value offset, Ok's check, the remembered values and
// the arguments of pseudoplast.
#pragma once

#include <optional>
#include <string>

#include "controls/editable_number_model.h"

class Registrator;

namespace dialogs {

class PseudoPlastModel {
public:
    // Restores the remembered values (settings may be null).
    explicit PseudoPlastModel(Registrator* settings);

    controls::EditableIntModel XShift;
    controls::EditableIntModel YShift;
    controls::EditableIntModel Offset;
    bool ok = false;

    // The shifts' limits from the image: minus to plus its width and height.
    void SetImageLimits(unsigned width, unsigned height);
    // True when the dialog is to close: all three fields valid.
    bool OnOkClick();
    // Every close: the valid values are remembered.
    void OnFormClose();

    std::optional<std::string> Arguments() const;

private:
    Registrator* settings_;
};

}  // namespace dialogs
