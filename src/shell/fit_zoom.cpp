/*
 * Computes the zoom for an image from the tighter of its two directions, with 64-bit sums so that
 * the largest 32-bit width plus 1 can't wrap to 0.
 */
#include "shell/fit_zoom.h"

float FitToViewZoom(std::uint32_t image_width, std::uint32_t image_height, int display_width, int display_height,
                    float smallest_zoom) {
    const float zx = float(std::int64_t(display_width) - 10) / float(std::int64_t(image_width) + 1);
    const float zy = float(std::int64_t(display_height) - 10) / float(std::int64_t(image_height) + 1);
    // A 1599 x 999 image in an 810 x 610 display gives 800/1600 = 0.5 and 600/1000 = 0.6, so 0.5.
    const float z = zy < zx ? zy : zx;
    return z > 0 ? z : smallest_zoom;
}

float FitZoom(std::uint32_t image_width, std::uint32_t image_height, int display_width, int display_height,
              float smallest_zoom) {
    if (std::int64_t(display_width) >= std::int64_t(image_width) &&
        std::int64_t(display_height) >= std::int64_t(image_height))
        return 1.0f;
    return FitToViewZoom(image_width, image_height, display_width, display_height, smallest_zoom);
}
