// The zoom at which a new image is first shown: 1:1 when it fits the display,
// otherwise the largest zoom that fits it with a 10-pixel margin.
#pragma once

#include <cstdint>

// image_width x image_height in a display of display_width x display_height
// pixels. A display too small for the margin gives smallest_zoom, the least
// zoom the display accepts, instead of a zoom of 0 or less.
float FitZoom(std::uint32_t image_width, std::uint32_t image_height, int display_width, int display_height,
              float smallest_zoom);
