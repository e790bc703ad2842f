// Program-wide "no value" markers and the program's identification text.
#pragma once

#include <cfloat>
#include <climits>

// No value for coordinates, editor fields, omitted numeric command arguments.
inline constexpr int UndefinedInt = INT_MIN;
inline constexpr float UndefinedFloat = FLT_MAX;
