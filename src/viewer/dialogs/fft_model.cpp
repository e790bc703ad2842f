/*
 * Carries the FFT filter's choices from the settings to a command's arguments. The constructor
 * sets defaults and lays the remembered values over them, OnOkButtonClick decides whether the
 * entries may be used, and Arguments turns them into text. OnFormClose writes them back whatever
 * ok says, so the choices of a cancelled dialog are remembered too.
 */
#include "viewer/dialogs/fft_model.h"

#include "foundation/constants.h"
#include "foundation/numeric_convert.h"
#include "services/registrator.h"
#include "viewer/dialogs/dialog_fields.h"

namespace dialogs {

FftModel::FftModel(Registrator* settings) : settings_(settings) {
    Filtersize.Min = 1;
    Filtersize.Max = 32767;
    Filtersize.Decimals = 1;
    // Set directly and not by SetField, so no text is made for a size that is not known yet; a
    // stored size replaces it below.
    Filtersize.Value = UndefinedFloat;
    SetField(Scale, 1);
    SetField(Offset, 32767);
    SetField(Boost, 3);
    bool flag;
    if (settings_ && settings_->FetchBool("fft_2d", &flag)) two_dim = flag;
    FetchField(settings_, "fft_filtersize", Filtersize);
    // Two flags encode three types: lowpass true is LowPass, lowpass false with highpass true is
    // HighPass, and both false is HighBoost. When a flag needed here is not stored, the default
    // HighPass stays.
    if (settings_ && settings_->FetchBool("fft_lowpass", &flag)) {
        if (flag) {
            type = Type::LowPass;
        } else if (settings_->FetchBool("fft_highpass", &flag)) {
            type = flag ? Type::HighPass : Type::HighBoost;
        }
    }
    FetchField(settings_, "fft_highpass_scale", Scale);
    FetchField(settings_, "fft_highpass_offset", Offset);
    FetchField(settings_, "fft_highboost_boost", Boost);
}

bool FftModel::OnOkButtonClick() {
    if (!Filtersize.HasValidValue()) return false;
    // Only the chosen type's fields count: an invalid boost does not hold up a high pass.
    const bool accepted = type == Type::LowPass ||
                          (type == Type::HighPass && Scale.HasValidValue() && Offset.HasValidValue()) ||
                          (type == Type::HighBoost && Boost.HasValidValue());
    if (accepted) ok = true;
    return accepted;
}

void FftModel::OnFormClose() {
    if (!settings_) return;
    settings_->StoreBool("fft_2d", two_dim);
    StoreValidField(settings_, "fft_filtersize", Filtersize);
    // Both flags are written together, as the constructor needs the pair; HighBoost is stored as
    // false and false.
    settings_->StoreBool("fft_lowpass", type == Type::LowPass);
    settings_->StoreBool("fft_highpass", type == Type::HighPass);
    StoreValidField(settings_, "fft_highpass_scale", Scale);
    StoreValidField(settings_, "fft_highpass_offset", Offset);
    StoreValidField(settings_, "fft_highboost_boost", Boost);
}

std::optional<std::string> FftModel::Arguments() const {
    if (!Filtersize.HasValidValue()) return std::nullopt;
    std::string args = std::string(two_dim ? "2" : "1");
    const std::string size = std::to_string(ubrix::SaturateCast<int>(Filtersize.Value));
    switch (type) {
        case Type::LowPass: return args + " lowpass " + size;
        case Type::HighPass:
            // In one dimension, size 5, scale 1 and offset 32767 give "1 highpass 5 1.00 32767".
            // An invalid scale falls back to 1 and an invalid offset to 0, not to the dialog's
            // starting offset.
            return args + " highpass " + size + " " + TwoDecimals(Scale.HasValidValue() ? Scale.Value : 1.0f) + " " +
                   ShortestFloat(Offset.HasValidValue() ? Offset.Value : 0.0f);
        case Type::HighBoost: break;
    }
    return args + " highboost " + size + " " + TwoDecimals(Boost.HasValidValue() ? Boost.Value : 1.0f);
}

}  // namespace dialogs
