// Slow, obviously correct references for the processing tests: pixels of the
// image mirrored at its edges (the edge pixel not repeated), and small images
// from a generator.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/image.h"

namespace reference {

inline int Mirror(int i, int n) {
    if (i < 0) return -i;
    if (i >= n) return 2 * (n - 1) - i;
    return i;
}

template <class T>
T MirroredAt(const ip::RasterImage<T>& img, int x, int y) {
    return img.at(Mirror(x, int(img.width)), Mirror(y, int(img.height)));
}

inline ip::RasterImage<unsigned short> Make(std::uint32_t w, std::uint32_t h, const std::function<int(int, int)>& f) {
    ip::RasterImage<unsigned short> img;
    img.resize(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) img.at(x, y) = static_cast<unsigned short>(f(int(x), int(y)));
    return img;
}

// Deterministic pseudo-random values in [0, range).
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    std::uint32_t operator()(std::uint32_t range) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % range;
    }

private:
    std::uint32_t state_;
};

template <class T>
bool SamePixels(const ip::RasterImage<T>& a, const ip::RasterImage<T>& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (std::uint32_t i = 0; i < a.size(); ++i)
        if (!(a.data[i] == b.data[i])) return false;
    return true;
}

}  // namespace reference
