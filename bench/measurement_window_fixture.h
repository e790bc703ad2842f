// What the measurement-window benchmarks share: a 3000 x 3000 image of
// normally distributed grey values, a non-linear value LUT and a region list
// holding one region.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "measurement/roi.h"
#include "measurement/window_statistics.h"
#include "viewer/roi_list/region_access.h"

namespace bench_util {

constexpr std::uint32_t kMeasurementImageSide = 3000;

// Makes im the picture of the seed.
inline void FillNoisyPicture(measurement::Image16& im, unsigned seed) {
    im.resize(kMeasurementImageSide, kMeasurementImageSide);
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(30000, 6000);
    for (auto& v : im.data) v = static_cast<unsigned short>(std::clamp(d(rng), 0.0f, 65535.0f));
}

// One image per seed, made on first use.
template <unsigned Seed>
measurement::Image16& NoisyPicture() {
    static measurement::Image16 image = [] {
        measurement::Image16 im;
        FillNoisyPicture(im, Seed);
        return im;
    }();
    return image;
}

// Falling and halved, so every look-up changes the value.
inline measurement::ValueLut& FallingLut() {
    static measurement::ValueLut lut = [] {
        measurement::ValueLut l;
        for (std::uint32_t v = 0; v < 65536; ++v) l.table[v] = std::uint16_t(65535 - v / 2);
        l.linear = false;
        return l;
    }();
    return lut;
}

struct OneRegion : roi_list::RegionAccess {
    measurement::ROI roi;
    std::string value;
    measurement::ROI* Region(int i) override { return i == 0 ? &roi : nullptr; }
    int ActiveIndex() const override { return 0; }
    void SetRoiValue(int, const std::string& t) override { value = t; }
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValuePair(int, float, const std::string&, float, const std::string&) override {}
    std::string GetRoiValue(int) const override { return value; }
    void MarkDatasetModified() override {}
};

}  // namespace bench_util
