// Pieces the calibration kernels share: the first progress line, pixel counts
// for 32-bit reports, the median of a 16-bit image and one row of every
// reference image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Row y of each image, in list order, for kernels that walk every reference at
// each pixel; up to 32 rows are held without allocating.
class ReferenceRows {
public:
    ReferenceRows(const std::vector<ip::RasterImage<unsigned short>>& images, std::uint32_t y) {
        if (images.size() > kDirect) {
            many_.resize(images.size());
            rows_ = many_.data();
        }
        for (std::size_t k = 0; k < images.size(); ++k) rows_[k] = images[k].row(y);
    }
    ReferenceRows(const ReferenceRows&) = delete;
    ReferenceRows& operator=(const ReferenceRows&) = delete;
    const unsigned short* const* data() const { return rows_; }

private:
    static constexpr std::size_t kDirect = 32;
    const unsigned short* direct_[kDirect];
    std::vector<const unsigned short*> many_;
    const unsigned short** rows_ = direct_;
};

}  // namespace calibration_detail
