// Small images and a display model that records what it rendered, for the
// display tests.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/image.h"
#include "viewer/display/glimmet_model.h"

namespace display_test {

// A model with a control size and bar thickness, recording the rectangles
// rendered into its bitmap and the full invalidations.
class ProbeModel : public GlimmetModel {
public:
    explicit ProbeModel(int width = 100, int height = 50, int bar = 10) {
        SetBarThickness(bar, bar);
        Resize(width, height);
        rendered.clear();
    }
    std::vector<GlimmetRect> rendered;
    int invalidations = 0;
    int geometry_changes = 0;

protected:
    void VideoRectRendered(const GlimmetRect& r) override { rendered.push_back(r); }
    void InvalidateAll() override { ++invalidations; }
    void GeometryChanged() override { ++geometry_changes; }
};

// Distinct values that are neither 0 nor the maximum except where placed.
inline ip::RasterImage<unsigned short> Pattern(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 7) {
    ip::RasterImage<unsigned short> image;
    image.resize(w, h);
    std::uint32_t s = seed;
    for (unsigned short& v : image) {
        s = s * 1103515245u + 12345u;
        v = static_cast<unsigned short>((s >> 16) % 4096);
    }
    return image;
}

inline ip::RasterImage<unsigned short> Filled(std::uint32_t w, std::uint32_t h, unsigned short value) {
    ip::RasterImage<unsigned short> image;
    image.resize(w, h);
    image.data.fill(value);
    return image;
}

}  // namespace display_test
