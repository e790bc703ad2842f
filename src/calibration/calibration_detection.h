// Bad-pixel detection by calibration images: exposures that should come out
// smooth once calibrated; pixels that still stand out from their 9 x 9 median
// get code 2 in the bad-pixel map.
#pragma once

#include <vector>

#include "foundation/image.h"
#include "foundation/messaging_interface.h"
#include "foundation/progress_interface.h"
#include "processing/bad_pixels.h"

// Calibrates each detection image (no progress of its own), replaces the
// pixels the map already marks, and counts a hit where |v - m| / m exceeds
// `threshold` (m the local median; against m = 0 every non-zero value is a
// hit); after each image the hits become code 2
// over codes 0 and 1. A map of another size than the first detection image is
// first resized with every code 0. std::invalid_argument for no reference or a
// target count other than the reference count, and the calibration's and the
// median's refusals; false for a null map, no detection image or a stopped
// report (codes of earlier detection images stay).
bool DetectBadPixelsByCalibration(const std::vector<ip::RasterImage<unsigned short>>& references,
                                  const std::vector<float>& targets, const ip::RasterImage<unsigned short>& refresh,
                                  bool use_2d_order,
                                  const std::vector<ip::RasterImage<unsigned short>>& detection_images,
                                  float threshold, BadPixelMap* map, ubrix::ProgressInterface* progress,
                                  ubrix::MessagingInterface* messages);
