// How a VisualFloat label shows its value: the number of decimals follows the
// magnitude of the value times its relative resolution, or is fixed.
#pragma once

#include <string>

namespace controls {

struct CaptionFormat {
    enum class Kind { Integer, Fixed, General };
    Kind kind = Kind::General;
    int decimals = 0;  // for Fixed
    bool operator==(const CaptionFormat&) const = default;
};

// resolution >= 0: by the magnitude max(|value x relative_resolution|,
// resolution) against 1, 0.1, ... 1e-7; resolution < 0: -resolution decimals
// (1 to 6), otherwise the general form.
CaptionFormat ChooseCaptionFormat(float value, float relative_resolution, float resolution);

// The caption; undefined_text for UndefinedFloat.
std::string VisualFloatCaption(float value, float relative_resolution, float resolution,
                               const std::string& undefined_text, char decimal_separator);

}  // namespace controls
