// The detector the calibration benchmarks share: 4096 x 4096 references of a
// detector with a per-pixel gain spread and noise, a refresh image and raw
// exposures between the levels.
#pragma once

#include <random>
#include <vector>

#include "foundation/image.h"
#include "processing_bench_util.h"

namespace calibration_bench {

using Image = ip::RasterImage<unsigned short>;
constexpr unsigned kSide = processing_bench::kSide;

struct Detector {
    std::vector<Image> references;  // dark frame first
    std::vector<float> targets;
    Image refresh;
    std::vector<Image> exposures;  // raw images to calibrate or detect with
};

inline const Detector& Realistic() {
    static const Detector detector = [] {
        Detector d;
        const float levels[] = {0, 6000, 16000, 32000, 52000};
        const std::size_t n = kSide * std::size_t(kSide);
        std::mt19937 rng(7);
        std::normal_distribution<float> gain_spread(1.0f, 0.03f), noise(0.0f, 1.0f);
        std::vector<float> gain(n), offset(n);
        for (std::size_t p = 0; p < n; ++p) {
            gain[p] = gain_spread(rng);
            offset[p] = 100 + 10 * noise(rng);
        }
        auto exposure = [&](float level, float sigma) {
            Image im;
            im.resize(kSide, kSide);
            for (std::size_t p = 0; p < n; ++p) {
                const float v = offset[p] + level * gain[p] + sigma * noise(rng);
                im.data[p] = static_cast<unsigned short>(std::clamp(v, 0.0f, 65535.0f));
            }
            return im;
        };
        for (float level : levels) {
            d.references.push_back(exposure(level, 5));
            d.targets.push_back(level + 100);
        }
        d.refresh = exposure(8, 5);
        d.exposures.push_back(exposure(25000, 60));
        d.exposures.push_back(exposure(40000, 80));
        return d;
    }();
    return detector;
}

}  // namespace calibration_bench
