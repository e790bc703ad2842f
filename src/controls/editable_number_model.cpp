/*
 * Turns typed text into a number and a number into text, for a float and an integer edit.
 * MarkTyped arms Leave, which passes the text to TakeOver; that either stores a valid value and
 * asks for UpdateText, or keeps the text together with the value it left behind. UpdateText
 * returns the kept text until Value differs from that remembered value.
 */
#include "controls/editable_number_model.h"

#include "controls/float_format.h"
#include "foundation/float_narrowing.h"

namespace controls {

// The marker needs its own test because the default Max equals it and the range alone would accept
// it. A NaN fails the comparisons.
bool EditableFloatModel::HasValidValue() const { return Value != UndefinedFloat && Min <= Value && Value <= Max; }

bool EditableFloatModel::ShowsOutOfRange() const {
    return !HasValidValue() && (kept_ || Value != UndefinedFloat);
}

const char* EditFloatFormat(unsigned decimals) {
    // The default Decimals of 9 ends in the last case, so at most six decimals are shown.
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

namespace {

// Printable 8-bit characters are typed as they are.
bool Printable(unsigned char c) { return (c >= 32 && c < 127) || c >= 160; }

}  // namespace

std::string EditableFloatModel::UpdateText(char decimal_separator) {
    typing_ = false;
    // Assigning Value the number it already holds does not end a kept entry; TakeOwnersValue does.
    if (kept_ && Value == kept_value_) return kept_text_;
    kept_ = false;
    if (Value == UndefinedFloat) return "";
    // With Decimals 1, a Value of 1.26 is shown as 1.3 and then becomes 1.3 itself.
    const std::string text = FormatFloat(EditFloatFormat(Decimals), Value, decimal_separator);
    long double shown;
    // The value becomes what its text reads back as; a text that rounds to no
    // finite float leaves it as it is.
    if (TryStrToFloat(text, decimal_separator, shown) && ubrix::RoundsToFiniteFloat(shown))
        Value = ubrix::NarrowToFloat(shown);
    return text;
}

TakeOverResult EditableFloatModel::TakeOver(const std::string& text, char decimal_separator) {
    TakeOverResult result;
    typing_ = false;
    kept_ = false;
    // Starting from no value means a text that fails to convert leaves none behind. A number out
    // of range does stay in Value: with Max 10, "12" leaves 12, kept as typed and without an error
    // message.
    Value = UndefinedFloat;
    if (text.empty()) {
        kept_ = !AcceptsEmpty;
    } else {
        const std::size_t percent = text.find('%');
        const std::string number = percent == std::string::npos ? text : text.substr(0, percent);
        long double v;
        const bool converted = TryStrToFloat(number, decimal_separator, v);
        // Scaling comes before the range check, so Min and Max apply to the fraction. Text after
        // the first percent sign is ignored.
        if (converted && percent != std::string::npos) v *= 0.01;
        // A number that rounds to no finite float cannot be held: refused
        // like a bad text. One that rounds to the largest float is it.
        if (converted && ubrix::RoundsToFiniteFloat(v)) {
            Value = ubrix::NarrowToFloat(v);
            if (HasValidValue()) {
                result.update_text = true;
                return result;
            }
        } else {
            result.error = InvalidFloatMessage(number);
        }
        kept_ = true;
    }
    kept_text_ = text;
    kept_value_ = Value;
    return result;
}

TakeOverResult EditableFloatModel::Leave(const std::string& text, char decimal_separator) {
    // TakeOver clears typing_, so leaving again without typing does not repeat the error box.
    if (!typing_) return {};
    return TakeOver(text, decimal_separator);
}

void EditableFloatModel::TakeOwnersValue(float v) {
    typing_ = false;
    kept_ = false;
    Value = v;
}

char EditableFloatModel::FilterChar(char c, char decimal_separator) {
    if (c == '.' || c == ',') c = decimal_separator;
    // The cast matters where char is signed: characters from 160 up would be negative and be
    // refused.
    return Printable(static_cast<unsigned char>(c)) || c == 8 || c == 12 ? c : 0;
}

// The default Min equals the marker, so the range test alone would let it through.
bool EditableIntModel::HasValidValue() const { return Value != UndefinedInt && Min <= Value && Value <= Max; }

bool EditableIntModel::ShowsOutOfRange() const { return !HasValidValue() && (kept_ || Value != UndefinedInt); }

std::string EditableIntModel::UpdateText() {
    typing_ = false;
    if (kept_ && Value == kept_value_) return kept_text_;
    kept_ = false;
    return Value == UndefinedInt ? "" : std::to_string(Value);
}

TakeOverResult EditableIntModel::TakeOver(const std::string& text) {
    TakeOverResult result;
    typing_ = false;
    kept_ = false;
    Value = UndefinedInt;
    if (text.empty()) {
        kept_ = !AcceptsEmpty;
    } else {
        std::int32_t v;
        // A typed -2147483648 converts, so it gives no error, but it fails HasValidValue and is
        // kept as typed.
        if (TryStrToInt(text, v)) {
            Value = v;
            if (HasValidValue()) {
                result.update_text = true;
                return result;
            }
        } else {
            result.error = InvalidIntegerMessage(text);
        }
        kept_ = true;
    }
    kept_text_ = text;
    kept_value_ = Value;
    return result;
}

TakeOverResult EditableIntModel::Leave(const std::string& text) {
    if (!typing_) return {};
    return TakeOver(text);
}

char EditableIntModel::FilterChar(char c) {
    return Printable(static_cast<unsigned char>(c)) || c == 8 ? c : 0;
}

}  // namespace controls
