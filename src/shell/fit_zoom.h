// The zoom that fits an image into the display with a 10-pixel margin: for a
// newly loaded image (never enlarged) and for fittoview (always fitted).
#pragma once

#include <cstdint>

#include "foundation/zoom_limits.h"

// image_width x image_height in a display of display_width x display_height
// pixels: 1:1 when it fits, otherwise FitToViewZoom.
float FitZoom(std::uint32_t image_width, std::uint32_t image_height, int display_width, int display_height,
              float smallest_zoom);
// The largest zoom that fits the image with the margin. A display too small
// for the margin gives smallest_zoom, the least zoom the display accepts,
// instead of a zoom of 0 or less.
float FitToViewZoom(std::uint32_t image_width, std::uint32_t image_height, int display_width, int display_height,
                    float smallest_zoom);
