// Bad-pixel detection by gain analysis: pixels whose response to rising
// exposure departs from the detector's get code 3 in the bad-pixel map.
#pragma once

#include <vector>

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "processing/bad_pixels.h"

// Global test with `t1`, local 21 x 21 median test with `t2` (off when t2 <= 0),
// both in multiples of the gain's standard deviation over the detector. A map
// of another size is first resized to the references' with every code 0.
// std::invalid_argument for fewer than two references, a target count other
// than the reference count, references of another size than the first, a last
// target not above the first, and an image too small for the local window.
// False for a null map, statistics that cannot be formed, or a stopped report;
// codes written before stay.
bool DetectBadPixelsByGain(const std::vector<ip::RasterImage<unsigned short>>& references,
                           const std::vector<float>& targets, float t1, float t2, BadPixelMap* map,
                           ubrix::ProgressInterface* progress);
