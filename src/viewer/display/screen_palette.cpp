/*
 * Turns 8-bit palette indices into opaque 32-bit pixels through a lookup table, and finds the
 * index whose colour lies nearest to a given one.
 */
#include "viewer/display/screen_palette.h"

#include "image_output/display_palette.h"

ScreenPalette MakeScreenPalette() {
    const DisplayPalette p = MakeDisplayPalette();
    ScreenPalette s{};
    // An entry with r 1, g 2, b 3 becomes 0xff010203.
    for (std::size_t i = 0; i < p.size(); ++i)
        s[i] = 0xff000000u | (std::uint32_t(p[i].r) << 16) | (std::uint32_t(p[i].g) << 8) | p[i].b;
    return s;
}

std::uint8_t NearestPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const DisplayPalette p = MakeDisplayPalette();
    std::size_t best = 0;
    // The largest squared distance is 3 * 255 * 255 = 195075, so int cannot overflow and entry 0
    // beats this start value.
    int best_distance = INT32_MAX;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int dr = int(p[i].r) - r, dg = int(p[i].g) - g, db = int(p[i].b) - b;
        const int d = dr * dr + dg * dg + db * db;
        // Strictly less: among equally near entries the lowest index wins.
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return std::uint8_t(best);
}

void ConvertIndexRect(const ubrix::array2d<std::uint8_t>& bitmap, const GlimmetRect& rect,
                      const ScreenPalette& palette, std::uint32_t* screen, std::size_t stride) {
    const auto n = std::size_t(rect.Width());
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint8_t* src = bitmap.row(std::uint32_t(y)) + rect.left;
        std::uint32_t* dst = screen + std::size_t(y) * stride + std::size_t(rect.left);
        for (std::size_t i = 0; i < n; ++i) dst[i] = palette[src[i]];
    }
}
