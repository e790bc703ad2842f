// The two annotation parts of a measurement region: a rotated rectangle and a
// circle, each with its value text, and their dataset keys.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/constants.h"
#include "foundation/roi_frame.h"

class InternationalIniFile;

namespace measurement {

struct Anotation {
    RoiFrame frame;  // origin and diagonal corner unset, angle 0
    std::string text;
    bool custom_text = false;  // typed by the user: never recomputed

    bool operator==(const Anotation&) const = default;

    // Reads the region's section of a dataset, then brings the side corners up to date.
    void Load(InternationalIniFile& ini, const std::string& section);
};

struct CircAnotation {
    std::int32_t centre_x = UndefinedInt;
    std::int32_t centre_y = UndefinedInt;
    std::int32_t radius = 0;
    std::string text;
    bool custom_text = false;

    bool operator==(const CircAnotation&) const = default;

    void Load(InternationalIniFile& ini, const std::string& section);
};

}  // namespace measurement
