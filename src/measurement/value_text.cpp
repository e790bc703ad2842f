#include "measurement/value_text.h"

#include "controls/float_format.h"

namespace measurement {

std::string FormatRoiNumber(float value, char decimal_separator) {
    if (value == 0) return "0";
    // The pictures "0.##", "#0.#" and "####0".
    const char* picture = value < 10 ? "0.##" : value < 100 ? "0.#" : "0";
    return controls::FormatFloat(picture, value, decimal_separator);
}

std::string RoiValueNumberText(float value, const std::string& unit, char decimal_separator) {
    if (value == 0) return "0";
    return FormatRoiNumber(value, decimal_separator) + unit;
}

std::string RoiValuePairText(float a, const std::string& unit_a, float b, const std::string& unit_b,
                             char decimal_separator) {
    return FormatRoiNumber(a, decimal_separator) + unit_a + FormatRoiNumber(b, decimal_separator) + unit_b;
}

}  // namespace measurement
