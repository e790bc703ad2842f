// StatisticsWindow: the rectangle of a measurement region over which window
// statistics are taken, given by two corner pixels in any order, with its
// settings-store and dataset forms.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/constants.h"
#include "measurement/pixel_rect.h"

class Registrator;
class InternationalIniFile;

namespace measurement {

struct StatisticsWindow {
    std::int32_t start_x = UndefinedInt;
    std::int32_t start_y = UndefinedInt;
    std::int32_t end_x = UndefinedInt;
    std::int32_t end_y = UndefinedInt;

    bool operator==(const StatisticsWindow&) const = default;

    bool IsSet() const {
        return start_x != UndefinedInt && start_y != UndefinedInt && end_x != UndefinedInt && end_y != UndefinedInt;
    }
    // The half-open pixel rectangle holding both corner pixels (set corners only).
    PixelRect Rect() const;

    void Store(Registrator& store) const;
    // Each stored value, integer or float, truncated toward zero; missing ones
    // leave their field.
    void Fetch(Registrator& store);
    // |start - end| of the stored window: 20 (x) and 55 (y) when a value is missing.
    static int FetchXRange(Registrator& store);
    static int FetchYRange(Registrator& store);

    void Load(InternationalIniFile& ini, const std::string& section);
};

}  // namespace measurement
