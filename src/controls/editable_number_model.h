// The state and rules of the numeric edits, without a window: the value with
// its valid range, which typed characters are accepted, how a text is taken
// over when the user leaves the edit, and the text that shows the value.
//
// What the user typed is never rewritten into another number: a typed text
// that gives no valid value stays as typed, in the error colours, until the
// program shows a value of its own. Only a text the user typed since the last
// take-over or program text is taken over (and so checked with a box).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/constants.h"

namespace controls {

// What taking over the edit's text asks the window to do.
struct TakeOverResult {
    bool update_text = false;  // show the new Value (UpdateText); otherwise the text stays, colours anew
    std::string error;         // not empty: show it in a plain message box first
};

// The user's side of an edit, shared by both models.
class TypedEntry {
public:
    // Where an empty field means a value of its own (an automatic limit, 0):
    // an emptied field is then plain "no value" in the normal colours.
    bool AcceptsEmpty = false;

    // A key typed a character: the text is the user's until it is taken over.
    void MarkTyped() { typing_ = true; }
    bool Typing() const { return typing_; }

protected:
    // A text kept as the user typed it because it gives no valid value; it
    // stays shown while Value is still the one its take-over left.
    bool kept_ = false;
    std::string kept_text_;
    bool typing_ = false;
};

class EditableFloatModel : public TypedEntry {
public:
    float Min = -UndefinedFloat;
    float Max = UndefinedFloat;
    float Value = 0;
    std::uint8_t Decimals = 9;

    // Value is set and within Min and Max, both inclusive.
    bool HasValidValue() const;
    // After UpdateText: shown white on red (a value out of range, or a kept
    // text that gives no valid value).
    bool ShowsOutOfRange() const;
    // The field shows a text the user typed that gives no valid value: the
    // owner keeps the state in force and issues nothing for it.
    bool HoldsInvalidEntry() const { return kept_ && !HasValidValue(); }
    // The text to show: the kept text while Value is still the one its
    // take-over left; otherwise the program's text of Value ("" for no
    // value), which ends the user's entry. Value is read back from the
    // program's text, so it always equals what the control shows.
    std::string UpdateText(char decimal_separator);
    // Takes a typed text over: "12.5%" is 0.125 and a valid number in range
    // is shown anew; any other text stays as typed. "" is no value (an
    // invalid entry unless AcceptsEmpty); a text that does not convert is no
    // value and an error.
    TakeOverResult TakeOver(const std::string& text, char decimal_separator);
    // Leaving the edit: takes the text over only when the user typed since
    // the last take-over or program text; otherwise nothing (no box).
    TakeOverResult Leave(const std::string& text, char decimal_separator);
    // For an owner that shows Value in a text of its own (a factor as a
    // percentage): Value becomes v and the user's entry, typed or kept, ends.
    void TakeOwnersValue(float v);

    // The character to type for a key press, or 0 when it is refused. '.' and
    // ',' both become the decimal separator; every printable character is
    // typed, so a text that is no number shows as typed instead of losing
    // letters; control characters other than backspace and 12 are refused.
    static char FilterChar(char c, char decimal_separator);

private:
    float kept_value_ = 0;
};

// The pattern of FormatFloat by number of decimals ("0.0##" for 3).
const char* EditFloatFormat(unsigned decimals);

// As the float model, for whole numbers; a typed -2147483648 (the "no value"
// marker) is kept as an invalid entry.
class EditableIntModel : public TypedEntry {
public:
    std::int32_t Min = INT32_MIN;
    std::int32_t Max = INT32_MAX;
    std::int32_t Value = 0;

    bool HasValidValue() const;
    bool ShowsOutOfRange() const;
    bool HoldsInvalidEntry() const { return kept_ && !HasValidValue(); }
    std::string UpdateText();
    TakeOverResult TakeOver(const std::string& text);
    TakeOverResult Leave(const std::string& text);

    // Every printable character and backspace; control characters give 0.
    static char FilterChar(char c);

private:
    std::int32_t kept_value_ = 0;
};

}  // namespace controls
