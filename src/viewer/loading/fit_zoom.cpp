/*
 * Computes the first zoom from the tighter axis: 979 image pixels in 500 display pixels give 490 /
 * 980 = 0.5.
 */
#include "viewer/loading/fit_zoom.h"

#include <cstdint>

float FitZoom(std::uint32_t image_width, std::uint32_t image_height, int display_width, int display_height,
              float smallest_zoom) {
    // Signed 64-bit values hold every uint32 image side.
    const std::int64_t w = display_width, h = display_height;
    if (w >= std::int64_t(image_width) && h >= std::int64_t(image_height)) return 1.0f;
    const float zx = float(w - 10) / float(std::int64_t(image_width) + 1);
    const float zy = float(h - 10) / float(std::int64_t(image_height) + 1);
    const float z = zy < zx ? zy : zx;
    return z > 0 ? z : smallest_zoom;
}
