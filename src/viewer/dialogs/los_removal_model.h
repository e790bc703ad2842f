// The line-or-spot removal dialog's state and rules without a window: what to
// remove and of which polarity, the four sizes, detect only with the
// restoration basis it disables, Ok's check, the remembered values and the
// arguments of los_removal.
#pragma once

#include <optional>
#include <string>

#include "controls/editable_number_model.h"

class Registrator;

namespace dialogs {

class LosRemovalModel {
public:
    enum class Target { Spots = 0, Lines = 1 };
    enum class Polarity { Dark = -1, Both = 0, Light = 1 };

    // Restores the remembered values (settings may be null).
    explicit LosRemovalModel(Registrator* settings);

    Target target = Target::Spots;
    Polarity polarity = Polarity::Dark;
    controls::EditableIntModel SpotSize;
    controls::EditableIntModel BackgroundWidth;
    controls::EditableIntModel Threshold;
    controls::EditableIntModel RestorationBasis;
    bool detect_only = false;  // not remembered
    bool ok = false;

    bool RestorationEnabled() const { return !detect_only; }
    void OnDetectOnlyCheckBoxClick(bool checked) { detect_only = checked; }
    // True when the dialog is to close.
    bool OnOkClick();
    // Every close: the choices and the valid values are remembered.
    void OnFormClose();

    std::optional<std::string> Arguments() const;

private:
    bool FieldsValid() const;

    Registrator* settings_;
};

}  // namespace dialogs
