/*
 * Formats numbers for Value cells, and rewrites finished cell text for files by swapping the
 * separator in place, without parsing the numbers again.
 */
#include "measurement/value_text.h"

#include <cctype>

#include "controls/float_format.h"

namespace measurement {

// The picture follows the unrounded value: 9.999 still takes the two-decimal one and comes out as
// 10.
std::string FormatRoiNumber(float value, char decimal_separator) {
    if (value == 0) return "0";
    // The pictures "0.##", "#0.#" and "####0".
    const char* picture = value < 10 ? "0.##" : value < 100 ? "0.#" : "0";
    return controls::FormatFloat(picture, value, decimal_separator);
}

std::string RoiValueNumberText(float value, const std::string& unit, char decimal_separator) {
    // Tests for exact zero, so 0.001 passes and keeps its unit after rounding to 0.
    if (value == 0) return "0";
    return FormatRoiNumber(value, decimal_separator) + unit;
}

std::string RoiValuePairText(float a, const std::string& unit_a, float b, const std::string& unit_b,
                             char decimal_separator) {
    return FormatRoiNumber(a, decimal_separator) + unit_a + FormatRoiNumber(b, decimal_separator) + unit_b;
}

std::string RoiValueFileText(const std::string& text, char decimal_separator) {
    std::string out = text;
    if (decimal_separator == '.') return out;
    // The cast keeps std::isdigit defined for bytes above 127.
    const auto digit = [&](std::size_t i) { return std::isdigit(static_cast<unsigned char>(text[i])) != 0; };
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == decimal_separator && digit(i - 1) && digit(i + 1)) out[i] = '.';
    return out;
}

}  // namespace measurement
