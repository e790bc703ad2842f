// The Fourier filter dialog's state and rules without a window: one or two
// dimensions, low pass, high pass with scale and offset or high boost, the
// filter size, the enabling by type, Ok's check, the remembered values and
// the arguments of bessel_fft.
#pragma once

#include <optional>
#include <string>

#include "controls/editable_number_model.h"

class Registrator;

namespace dialogs {

class FftModel {
public:
    enum class Type { LowPass, HighPass, HighBoost };

    // Restores the remembered values (settings may be null).
    explicit FftModel(Registrator* settings);

    bool two_dim = false;  // else "1D (horizontal)"
    Type type = Type::HighPass;
    controls::EditableFloatModel Filtersize;
    controls::EditableFloatModel Scale;
    controls::EditableFloatModel Offset;
    controls::EditableFloatModel Boost;
    bool ok = false;

    // The type buttons' rule: scale and offset with high pass, boost with high boost.
    bool ScaleOffsetEnabled() const { return type == Type::HighPass; }
    bool BoostEnabled() const { return type == Type::HighBoost; }

    void OnFilterTypeRadioButtonChange(Type t) { type = t; }
    // True when the dialog is to close.
    bool OnOkButtonClick();
    // Every close: the choices and the valid values are remembered.
    void OnFormClose();

    // The arguments, or nothing when the filter size is invalid.
    std::optional<std::string> Arguments() const;

private:
    Registrator* settings_;
};

}  // namespace dialogs
