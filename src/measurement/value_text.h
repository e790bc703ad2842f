// The texts of the ROI list's Value cells: a number with as many decimals as
// its size deserves, followed by its unit, in the user's decimal separator.
#pragma once

#include <string>

#include "platform/ui_locale.h"

namespace measurement {

// 0 gives "0"; below 10 (negative values too) up to two decimals, below 100
// up to one, from 100 on none; halves rounded away from zero.
std::string FormatRoiNumber(float value, char decimal_separator = platform::UiDecimalSeparator());
// The number and its unit; 0 alone gives "0" without the unit.
std::string RoiValueNumberText(float value, const std::string& unit,
                               char decimal_separator = platform::UiDecimalSeparator());
// Both numbers with their units, no blanks; here 0 keeps its unit.
std::string RoiValuePairText(float a, const std::string& unit_a, float b, const std::string& unit_b,
                             char decimal_separator = platform::UiDecimalSeparator());

// A Value cell's text as files hold it: each decimal_separator between two
// digits (where the functions above and the windows' number fields put it)
// becomes '.', whatever the user's locale; the rest stays as it is.
std::string RoiValueFileText(const std::string& text, char decimal_separator = platform::UiDecimalSeparator());

}  // namespace measurement
