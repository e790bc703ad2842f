#include "processing/los_removal.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "foundation/mirrored_border.h"
#include "processing/bad_pixels.h"
#include "processing/running_mean.h"
#include "processing/running_median.h"

namespace {

constexpr unsigned char kLosCode = 4;

// Marks in `map` the (m + 1) x (m + 1) square whose upper left corner lies
// floor(m / 2) up and left of every detected pixel, clipped to the image. Done
// as two running-count passes instead of one square per detection, so dense
// detections with large m stay linear.
void MarkSquares(const std::vector<unsigned char>& detected, std::uint32_t W, std::uint32_t H, std::uint32_t m,
                 BadPixelMap* map) {
    // A detection at u covers u - before .. u + after, so x is covered by the
    // detections in [x - after, x + before].
    const std::int64_t before = m / 2, after = m - m / 2;
    // Horizontal pass.
    std::vector<unsigned char> row_marked(std::size_t(W) * H, 0);
    for (std::uint32_t y = 0; y < H; ++y) {
        const unsigned char* in = detected.data() + std::size_t(y) * W;
        unsigned char* out = row_marked.data() + std::size_t(y) * W;
        std::int64_t last = -1, scanned = -1;  // last detection up to x + before
        for (std::int64_t x = 0; x < W; ++x) {
            const std::int64_t upto = std::min<std::int64_t>(x + before, W - 1);
            while (scanned < upto) {
                ++scanned;
                if (in[scanned]) last = scanned;
            }
            out[x] = last >= 0 && last >= x - after;
        }
    }
    // Vertical pass, the same over the columns.
    for (std::uint32_t x = 0; x < W; ++x) {
        std::int64_t last = -1, scanned = -1;
        for (std::int64_t y = 0; y < H; ++y) {
            const std::int64_t upto = std::min<std::int64_t>(y + before, H - 1);
            while (scanned < upto) {
                ++scanned;
                if (row_marked[std::size_t(scanned) * W + x]) last = scanned;
            }
            if (last >= 0 && last >= y - after) map->at(x, std::uint32_t(y)) = kLosCode;
        }
    }
}

}  // namespace

void RemoveLosSpots(ip::RasterImage<unsigned short>& image, std::uint8_t type, std::int8_t polarity,
                    std::uint16_t spot_size, std::uint16_t background_width, std::uint16_t threshold,
                    bool detect_only, std::uint16_t restoration_basis, ubrix::ProgressInterface* /*progress*/) {
    if (image.empty()) return;
    const std::uint32_t W = image.width, H = image.height;
    const std::uint32_t m = spot_size, o = background_width;
    const std::uint32_t S = m + o / 2;
    if (std::uint64_t(o) + S > W || std::uint64_t(o) + S > H)
        throw std::invalid_argument("Image size insufficient for the requested object size.");

    BadPixelMap map;
    map.resize(W, H);
    map.data.fill(0);
    ip::RasterImage<unsigned short> object, background;
    WindowMeanRaster(image, m, m, &object);
    AddMirroredBorder(image, S, S, S, S, &background);
    RunningMedianFilterAuto(background, o, o, &background, nullptr);

    const bool dark = polarity <= 0, light = polarity >= 0;
    const int t = threshold;
    std::vector<unsigned char> detected(std::size_t(W) * H, 0);
    bool any = false;
    if (type == 0 || type == 1) {
        for (std::uint32_t y = 0; y < H; ++y) {
            const unsigned short* obj = object.row(y);
            // Background rows y, y + S and y + 2S hold the samples above, beside and below.
            const unsigned short* top = background.row(y);
            const unsigned short* mid = background.row(y + S);
            const unsigned short* bot = background.row(y + 2 * S);
            unsigned char* hit = detected.data() + std::size_t(y) * W;
            for (std::uint32_t x = 0; x < W; ++x) {
                const int v = obj[x];
                // d1 .. d8 clockwise from the upper left: dk and d(k+4) face each other.
                const int d[8] = {v - top[x],     v - top[x + S], v - top[x + 2 * S], v - mid[x + 2 * S],
                                  v - bot[x + 2 * S], v - bot[x + S], v - bot[x],         v - mid[x]};
                bool found = false;
                if (type == 0) {
                    if (dark) found = std::all_of(d, d + 8, [t](int e) { return e < -t; });
                    if (!found && light) found = std::all_of(d, d + 8, [t](int e) { return e > t; });
                } else {
                    for (int k = 0; k < 4 && !found; ++k) {
                        if (dark) found = std::max(d[k], d[k + 4]) < -t;
                        if (!found && light) found = std::min(d[k], d[k + 4]) > t;
                    }
                }
                hit[x] = found;
                any = any || found;
            }
        }
    }
    if (any) MarkSquares(detected, W, H, m, &map);

    if (detect_only) {
        unsigned short* out = image.data.data();
        const unsigned char* codes = map.data.data();
        for (std::size_t i = 0, n = image.size(); i < n; ++i) out[i] = codes[i];
        return;
    }
    CorrectBadPixels(image, map, restoration_basis, nullptr, nullptr);
}
