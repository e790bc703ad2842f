#include "calibration/calibration_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "calibration/calibration_support.h"
#include "calibration/pixel_calibration.h"
#include "foundation/mirrored_border.h"
#include "processing/running_median.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

constexpr unsigned char kBadByCalibration = 2;
constexpr std::uint32_t kHalf = 4;  // the local window is 9 x 9
constexpr std::uint32_t kSide = 2 * kHalf + 1;
constexpr std::uint32_t kCorrectionRadius = 7;
constexpr const char* kLine2 = "(detecting bad pixels per calibration)";

// A hit where the calibrated value stands out from its local median. Against
// a zero median any non-zero value is infinitely far off and zero is not off.
inline bool Deviates(float v, float m, float threshold) {
    if (m == 0) return v != 0;
    return std::fabs(v - m) / m > threshold;
}

inline void CountHits(const unsigned short* values, const unsigned short* medians, std::uint32_t W, float threshold,
                      unsigned char* hits) {
    for (std::uint32_t x = 0; x < W; ++x)
        if (Deviates(values[x], medians[x], threshold) && hits[x] < 255) ++hits[x];
}

class Reporter {
public:
    Reporter(ubrix::ProgressInterface* progress, std::uint32_t W, std::uint32_t H, std::uint64_t row_weight,
             std::uint64_t total)
        : progress_(progress), row_weight_(row_weight), total_(total) {
        line1_ = calibration_detail::CalibratingLine(W, H);
    }
    bool Row() {
        done_ += row_weight_;
        return progress_->ReportPercent(line1_.c_str(), kLine2, static_cast<float>(done_), static_cast<float>(total_));
    }

private:
    ubrix::ProgressInterface* progress_;
    std::string line1_;
    std::uint64_t row_weight_, done_ = 0, total_;
};

// The 9 x 9 medians of `image` (mirrored at its edges) computed by the running
// median over bands of rows, each with the 4 rows above and below it, so that
// every row can be reported as it is finished. False: a report stopped it.
bool BandedHits(const Image& image, float threshold, Reporter& reporter, BadPixelMap& hits) {
    const std::uint32_t W = image.width, H = image.height;
    const std::uint32_t band_rows = std::clamp<std::uint32_t>(static_cast<std::uint32_t>((1u << 21) / W), 16, H);
    Image band, medians;
    for (std::uint32_t y0 = 0; y0 < H; y0 += band_rows) {
        const std::uint32_t rows = std::min(band_rows, H - y0);
        band.resize(W, rows + 2 * kHalf);
        for (std::uint32_t j = 0; j < band.height; ++j) {
            // Rows beyond the image mirror it about its edge row, as the whole-image median would.
            std::int64_t y = std::int64_t(y0) + j - kHalf;
            if (y < 0) y = -y;
            if (y >= std::int64_t(H)) y = 2 * (std::int64_t(H) - 1) - y;
            std::memcpy(band.row(j), image.row(static_cast<std::uint32_t>(y)), std::size_t(W) * sizeof(unsigned short));
        }
        RunningMedianFilterAuto(band, kSide, kSide, &medians, nullptr);
        for (std::uint32_t r = 0; r < rows; ++r) {
            CountHits(image.row(y0 + r), medians.row(r + kHalf), W, threshold, hits.row(y0 + r));
            if (!reporter.Row()) return false;
        }
    }
    return true;
}

// One 81-value selection per pixel over the mirrored image: for images too
// narrow or low for the running median.
bool SelectedHits(const Image& image, float threshold, Reporter& reporter, BadPixelMap& hits) {
    const std::uint32_t W = image.width, H = image.height;
    Image bordered;
    AddMirroredBorder(image, kHalf, kHalf, kHalf, kHalf, &bordered);
    unsigned short window[kSide * kSide];
    for (std::uint32_t y = 0; y < H; ++y) {
        unsigned char* h = hits.row(y);
        const unsigned short* v = image.row(y);
        for (std::uint32_t x = 0; x < W; ++x) {
            unsigned short* w = window;
            for (std::uint32_t j = 0; j < kSide; ++j, w += kSide) std::copy_n(bordered.row(y + j) + x, kSide, w);
            std::nth_element(window, window + 40, window + kSide * kSide);
            if (Deviates(v[x], window[40], threshold) && h[x] < 255) ++h[x];
        }
        if (!reporter.Row()) return false;
    }
    return true;
}

bool AnyMarked(const BadPixelMap& map) {
    return std::any_of(map.data.begin(), map.data.end(), [](unsigned char c) { return c != 0; });
}

}  // namespace

bool DetectBadPixelsByCalibration(const std::vector<ip::RasterImage<unsigned short>>& references,
                                  const std::vector<float>& targets, const ip::RasterImage<unsigned short>& refresh,
                                  bool use_2d_order,
                                  const std::vector<ip::RasterImage<unsigned short>>& detection_images,
                                  float threshold, BadPixelMap* map, ubrix::ProgressInterface* progress,
                                  ubrix::MessagingInterface* messages) {
    if (!map) return false;
    if (references.empty())
        throw std::invalid_argument("No sufficient reference images provided\n(at least dark frame image is necessary)");
    if (targets.size() != references.size())
        throw std::invalid_argument("Number of target grey values differs from the number of reference images.");
    if (detection_images.empty()) return false;

    const std::uint32_t W = detection_images[0].width, H = detection_images[0].height;
    BadPixelMap hits;
    hits.resize(W, H);
    std::fill(hits.data.begin(), hits.data.end(), 0);
    if (map->width != W || map->height != H) {
        map->resize(W, H);
        std::fill(map->data.begin(), map->data.end(), 0);
    }
    const std::uint64_t m = use_2d_order ? 5 : 1;
    const std::uint64_t row_weight = std::uint64_t(W) * (references.size() * m + 81);
    const std::uint64_t total = std::uint64_t(detection_images.size()) * H * row_weight;
    std::unique_ptr<Reporter> reporter;
    if (progress) reporter = std::make_unique<Reporter>(progress, W, H, row_weight, total);

    Image calibrated, medians;
    for (const Image& detection : detection_images) {
        if (!CalibratePixels(detection, references, targets, refresh, false, use_2d_order, &calibrated, nullptr,
                             messages))
            continue;
        // The replacement changes nothing where nothing is marked.
        if (AnyMarked(*map) && !CorrectBadPixels(calibrated, *map, kCorrectionRadius, nullptr, messages)) continue;
        if (progress) {
            // An image narrower or lower than the window, with room for its
            // mirrored border, needs the per-pixel selection.
            const bool banded = W >= kSide && H >= kSide;
            if (!(banded ? BandedHits(calibrated, threshold, *reporter, hits)
                         : SelectedHits(calibrated, threshold, *reporter, hits)))
                return false;
        } else {
            RunningMedianFilterAuto(calibrated, kSide, kSide, &medians, nullptr);
            for (std::uint32_t y = 0; y < H; ++y) CountHits(calibrated.row(y), medians.row(y), W, threshold, hits.row(y));
        }
        for (std::size_t p = 0; p < hits.data.size(); ++p)
            if (hits.data[p] != 0 && map->data[p] < kBadByCalibration) map->data[p] = kBadByCalibration;
    }
    if (progress) progress->Restart();
    return true;
}
