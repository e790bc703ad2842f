/*
 * Picks a number format from the value's magnitude and its resolution, then writes the value in
 * it. The scaled magnitude only decides the format; the text is made from the unscaled value.
 */
#include "controls/visual_float_caption.h"

#include <cmath>
#include <cstdint>

#include "controls/float_format.h"
#include "foundation/constants.h"
#include "foundation/numeric_convert.h"

namespace controls {

// A value of 50 with a relative resolution of 0.001 scales to about 0.05, which first reaches the
// threshold 0.01, so it shows two decimals: "50.00".
CaptionFormat ChooseCaptionFormat(float value, float relative_resolution, float resolution) {
    if (resolution < 0) {
        const int d = ubrix::SaturateRound<int>(resolution);
        if (d >= -6 && d <= -1) return {CaptionFormat::Kind::Fixed, -d};
        return {CaptionFormat::Kind::General, 0};
    }
    // Extended precision against double thresholds: the decimals follow the
    // exact float, so a product of 0.01f (0.0099999998) is below 0.01 and shows three.
    const long double scaled = std::fabs(static_cast<long double>(value) * relative_resolution);
    // The resolution is a floor for the magnitude. A NaN product fails the comparison and takes
    // the resolution as well.
    const long double m = scaled >= resolution ? scaled : static_cast<long double>(resolution);
    if (m >= 1.0) return {CaptionFormat::Kind::Integer, 0};
    static const double thresholds[] = {0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001, 0.0000001};
    for (int i = 0; i < 7; ++i)
        if (m >= thresholds[i]) return {CaptionFormat::Kind::Fixed, i + 1};
    // Reached below 1e-7, also when both resolutions are 0.
    return {CaptionFormat::Kind::General, 0};
}

std::string VisualFloatCaption(float value, float relative_resolution, float resolution,
                               const std::string& undefined_text, char decimal_separator) {
    if (value == UndefinedFloat) return undefined_text;
    const CaptionFormat format = ChooseCaptionFormat(value, relative_resolution, resolution);
    switch (format.kind) {
        case CaptionFormat::Kind::Integer:
            return std::to_string(ubrix::SaturateRound<std::int32_t>(value));
        case CaptionFormat::Kind::Fixed:
            // Equal minimum and maximum keep the trailing zeros.
            return FormatFloatDecimals(value, format.decimals, format.decimals, decimal_separator);
        case CaptionFormat::Kind::General:
            break;
    }
    return FloatToStr(value, decimal_separator);
}

}  // namespace controls
