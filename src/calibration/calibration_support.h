// Pieces the calibration kernels share: the first progress line, pixel counts
// for 32-bit reports and the median of a 16-bit image.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/image.h"
#include "foundation/progress_interface.h"

namespace calibration_detail {

// "Calibrating <width> x <height> image".
std::string CalibratingLine(std::uint32_t width, std::uint32_t height);

// ReportPixels with counts that may pass 32 bits: both are halved together
// until the total fits, so the fraction shown stays right.
bool ReportPixels64(ubrix::ProgressInterface* progress, const char* line1, const char* line2, std::uint64_t done,
                    std::uint64_t total);

// The value a full ascending sort of all pixels would put at index n / 2;
// 0 for an image without pixels. Large images are counted on several threads.
unsigned short ImageMedian(const ip::RasterImage<unsigned short>& image);

}  // namespace calibration_detail
