// Small pieces the parameter dialogs' models share: setting a numeric field
// as the control shows it, the settings reads and writes of fields, the
// number texts of command arguments, and the colours of a file name field.
#pragma once

#include <optional>
#include <string>

#include "controls/editable_number_model.h"

class Registrator;

namespace dialogs {

// Sets the field and reads the shown value back, as the control's UpdateText
// does (a float keeps what its decimals show).
void SetField(controls::EditableFloatModel& field, float value);
void SetField(controls::EditableIntModel& field, int value);

// Reads a stored value into the field when it is there; the field stays otherwise.
void FetchField(Registrator* settings, const char* name, controls::EditableFloatModel& field);
void FetchField(Registrator* settings, const char* name, controls::EditableIntModel& field);
// Writes the field's value only when it is valid.
void StoreValidField(Registrator* settings, const char* name, const controls::EditableFloatModel& field);
void StoreValidField(Registrator* settings, const char* name, const controls::EditableIntModel& field);

// Argument numbers, in the C form whatever the locale: "0.00" with halves
// away from zero, and the shortest text of up to 15 significant digits that
// reads back as the same float.
std::string TwoDecimals(float value);
std::string ShortestFloat(float value);

// How a file name field is coloured: as designed, red text while edited,
// white on red for a name that names no regular file.
enum class NameColours { Normal, Editing, Invalid };

// True when name names a regular file (a directory or a device does not count).
bool IsExistingFile(const std::string& name);

}  // namespace dialogs
