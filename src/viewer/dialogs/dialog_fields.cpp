/*
 * Moves numbers between the parameter dialogs' fields, the settings store and command text. A
 * fetched value goes in through SetField, so a float's text is rebuilt along with it, and a store
 * asks the field for its validity first. With a null settings pointer, fetches and stores do
 * nothing.
 */
#include "viewer/dialogs/dialog_fields.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "controls/float_format.h"
#include "foundation/float_narrowing.h"
#include "platform/c_locale.h"
#include "platform/ui_locale.h"
#include "services/registrator.h"

namespace dialogs {

void SetField(controls::EditableFloatModel& field, float value) {
    field.Value = value;
    field.UpdateText(platform::UiDecimalSeparator());
}

void SetField(controls::EditableIntModel& field, int value) { field.Value = value; }

void FetchField(Registrator* settings, const char* name, controls::EditableFloatModel& field) {
    float v;
    if (settings && settings->FetchFloat(name, &v)) SetField(field, v);
}

void FetchField(Registrator* settings, const char* name, controls::EditableIntModel& field) {
    int v;
    if (settings && settings->FetchInt(name, &v)) SetField(field, v);
}

void StoreValidField(Registrator* settings, const char* name, const controls::EditableFloatModel& field) {
    if (settings && field.HasValidValue()) settings->StoreFloat(name, field.Value);
}

void StoreValidField(Registrator* settings, const char* name, const controls::EditableIntModel& field) {
    if (settings && field.HasValidValue()) settings->StoreInt(name, field.Value);
}

std::string TwoDecimals(float value) { return controls::FormatFloat("0.00", value, '.'); }

// Tries one significant digit, then two and so on, until the text reads back as the same float:
// 0.1f stops at "0.1", while 32767 needs five digits because "3.277e+04" at four is another
// number. NaN equals nothing, so it runs through all 15.
std::string ShortestFloat(float value) {
    std::string text;
    for (int digits = 1; digits <= 15; ++digits) {
        text = ubrix::FormatC("%.*g", digits, double(value));
        if (ubrix::NarrowToFloat(ubrix::StrToDoubleC(text.c_str(), nullptr)) == value) break;
    }
    return text;
}

bool IsExistingFile(const std::string& name) {
    if (name.empty()) return false;
    // With the error code overload a failed lookup gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

}  // namespace dialogs
