#include "controls/editable_number_model.h"

#include <cfloat>
#include <cmath>

#include "controls/float_format.h"

namespace controls {

bool EditableFloatModel::HasValidValue() const { return Value != UndefinedFloat && Min <= Value && Value <= Max; }

bool EditableFloatModel::ShowsOutOfRange() const { return !HasValidValue() && Value != UndefinedFloat; }

const char* EditFloatFormat(unsigned decimals) {
    switch (decimals) {
        case 0: return "0";
        case 1: return "0.0";
        case 2: return "0.0#";
        case 3: return "0.0##";
        case 4: return "0.0###";
        case 5: return "0.0####";
        default: return "0.0#####";
    }
}

std::string EditableFloatModel::UpdateText(char decimal_separator) {
    if (Value == UndefinedFloat) return "";
    const std::string text = FormatFloat(EditFloatFormat(Decimals), Value, decimal_separator);
    long double shown;
    // The 15 digits of a value next to the float limit can read back just
    // beyond it; the value then stays as it is.
    if (TryStrToFloat(text, decimal_separator, shown) && std::fabs(shown) <= FLT_MAX) Value = float(shown);
    return text;
}

TakeOverResult EditableFloatModel::TakeOver(const std::string& text, char decimal_separator) {
    TakeOverResult result;
    if (text.empty()) {
        Value = UndefinedFloat;
        return result;
    }
    const std::size_t percent = text.find('%');
    const std::string number = percent == std::string::npos ? text : text.substr(0, percent);
    long double v;
    if (TryStrToFloat(number, decimal_separator, v)) {
        if (percent != std::string::npos) v *= 0.01;
        // A number beyond the float range cannot be held: refused like a bad text.
        if (std::fabs(v) <= FLT_MAX) {
            Value = float(v);
            result.update_text = true;
            return result;
        }
    }
    Value = UndefinedFloat;
    result.error = InvalidFloatMessage(number);
    result.update_text = true;
    return result;
}

char EditableFloatModel::FilterChar(char c, char decimal_separator) {
    if (c == '.' || c == ',') c = decimal_separator;
    const bool accepted = (c >= '0' && c <= '9') || c == decimal_separator || c == '-' || c == ' ' || c == '%' ||
                          c == 8 || c == '.' || c == 12;
    return accepted ? c : 0;
}

bool EditableIntModel::HasValidValue() const { return Value != UndefinedInt && Min <= Value && Value <= Max; }

bool EditableIntModel::ShowsOutOfRange() const { return !HasValidValue() && Value != UndefinedInt; }

std::string EditableIntModel::UpdateText() const { return Value == UndefinedInt ? "" : std::to_string(Value); }

TakeOverResult EditableIntModel::TakeOver(const std::string& text) {
    TakeOverResult result;
    if (text.empty()) {
        Value = UndefinedInt;
        return result;
    }
    std::int32_t v;
    if (TryStrToInt(text, v)) {
        Value = v;
    } else {
        Value = UndefinedInt;
        result.error = InvalidIntegerMessage(text);
    }
    result.update_text = true;
    return result;
}

char EditableIntModel::FilterChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == 8 ? c : 0; }

}  // namespace controls
