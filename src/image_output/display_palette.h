// The 256-entry palette of the display: index k below 253 is grey k + 3, then
// the overlay-mask green, the value-0 blue and the saturation red.
#pragma once

#include <array>

#include "foundation/image.h"

using DisplayPalette = std::array<ip::rgb8bpp, 256>;

inline DisplayPalette MakeDisplayPalette() {
    DisplayPalette p{};
    for (int k = 0; k < 253; ++k) {
        const auto g = static_cast<std::uint8_t>(k + 3);
        p[k] = {g, g, g};
    }
    p[253] = {0, 255, 0};
    p[254] = {0, 0, 255};
    p[255] = {255, 0, 0};
    return p;
}
