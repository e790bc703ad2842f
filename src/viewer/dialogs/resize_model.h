// The resize dialog's state and rules without a window: the two factors with
// their limits, the proportional tie, the two methods, Ok's check, the
// remembered values and the resize command's arguments.
#pragma once

#include <optional>
#include <string>

#include "controls/editable_number_model.h"

class Registrator;

namespace dialogs {

class ResizeModel {
public:
    // Restores the remembered factors and methods (settings may be null).
    explicit ResizeModel(Registrator* settings);

    controls::EditableFloatModel XFactor;
    controls::EditableFloatModel YFactor;
    bool Proportional = false;
    bool Averaging = true;      // else nearest neighbour
    bool Interpolation = false;  // else pixel replication
    bool confirmed = false;

    // The user left a factor field (its Value already taken over).
    void OnXFactorChange();
    void OnYFactorChange();
    // The proportional box became ticked or unticked.
    void OnProportionalCheckBoxClick(bool ticked);
    // True when the dialog is to close: both factors valid.
    bool OnOkClick();
    // Every close: the valid factors and both methods are remembered.
    void OnFormClose();

    // The resize arguments, or nothing when a factor is invalid or both are 1.
    std::optional<std::string> Arguments() const;

private:
    Registrator* settings_;
};

}  // namespace dialogs
