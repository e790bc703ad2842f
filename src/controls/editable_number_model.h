// The state and rules of the numeric edits, without a window: the value with
// its valid range, which typed characters are accepted, how a text is taken
// over when the user leaves the edit, and the text that shows the value.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/constants.h"

namespace controls {

// What taking over the edit's text asks the window to do.
struct TakeOverResult {
    bool update_text = false;  // show the new Value (UpdateText)
    std::string error;         // not empty: show it in a plain message box first
};

class EditableFloatModel {
public:
    float Min = -UndefinedFloat;
    float Max = UndefinedFloat;
    float Value = 0;
    std::uint8_t Decimals = 9;

    // Value is set and within Min and Max, both inclusive.
    bool HasValidValue() const;
    // After UpdateText: the value is shown white on red.
    bool ShowsOutOfRange() const;
    // The text that shows Value ("" for no value); Value is read back from
    // it, so it always equals what the control shows.
    std::string UpdateText(char decimal_separator);
    // Leaving the edit: "" is no value (text left alone); "12.5%" is 0.125;
    // a text that does not convert is no value and an error.
    TakeOverResult TakeOver(const std::string& text, char decimal_separator);

    // The character to type for a key press, or 0 when it is refused. '.' and
    // ',' both become the decimal separator.
    static char FilterChar(char c, char decimal_separator);
};

// The pattern of FormatFloat by number of decimals ("0.0##" for 3).
const char* EditFloatFormat(unsigned decimals);

class EditableIntModel {
public:
    std::int32_t Min = INT32_MIN;
    std::int32_t Max = INT32_MAX;
    std::int32_t Value = 0;

    bool HasValidValue() const;
    bool ShowsOutOfRange() const;
    std::string UpdateText() const;
    TakeOverResult TakeOver(const std::string& text);

    // Digits, '-' and backspace; everything else gives 0.
    static char FilterChar(char c);
};

}  // namespace controls
