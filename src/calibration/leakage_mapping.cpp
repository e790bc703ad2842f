/*
 * Walks the bad-pixel map in raster order and, for each code above 1, judges from the surrounding
 * good pixels whether its direct neighbours are to be marked. The judge reads the same map that
 * the walk writes, so marks set for one seed drop out of the statistics of later seeds, and the
 * visiting order affects the result. Marks carry code 1, which is never a seed, so marking cannot
 * spread from neighbour to neighbour.
 */
#include "calibration/leakage_mapping.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "calibration/calibration_support.h"

namespace {

constexpr unsigned char kLeakageRisk = 1;

// Whether any of the n codes is a seed (above 1), eight codes at a time: the
// pass over a large map is mostly good pixels.
inline bool AnySeed(const unsigned char* p, std::uint32_t n) {
    // Codes 0 and 1 use only the lowest bit of their byte, so a non-zero result means some code is
    // at least 2. The mask is the same for each byte, which makes the test independent of byte
    // order.
    constexpr std::uint64_t kHigh = 0xFEFEFEFEFEFEFEFEull;  // every bit but the lowest of each byte
    std::uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        // Copying the bytes allows p + i to have any alignment.
        std::memcpy(&word, p + i, 8);
        if (word & kHigh) return true;
    }
    for (; i < n; ++i)
        if (p[i] > 1) return true;
    return false;
}

struct BlockStatistics {
    // Number of good pixels found; mean and sigma stay 0 when it is 0, and sigma also stays 0
    // below three pixels.
    std::uint32_t count = 0;
    float mean = 0;
    float sigma = 0;
};

class SeedJudge {
public:
    SeedJudge(const ip::RasterImage<unsigned short>& image, const BadPixelMap& map) : image_(image), map_(map) {}

    // The four diagonal 5 x 5 blocks of good pixels around (x, y) are alike
    // against their own spread.
    bool Homogeneous(std::uint32_t x, std::uint32_t y) const {
        static const int kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        BlockStatistics blocks[4];
        for (int b = 0; b < 4; ++b) {
            blocks[b] = Block(x, y, kSigns[b][0], kSigns[b][1]);
            // A seed in the first or last row or column has two blocks outside the image, so it is
            // never judged homogeneous.
            if (blocks[b].count == 0) return false;
        }
        float lo = blocks[0].mean, hi = blocks[0].mean, sigma = blocks[0].sigma;
        for (int b = 1; b < 4; ++b) {
            lo = std::fmin(lo, blocks[b].mean);
            hi = std::fmax(hi, blocks[b].mean);
            // The least noisy block sets the tolerance. A block with one or two good pixels brings
            // it down to 0, which makes the test below fail.
            sigma = std::fmin(sigma, blocks[b].sigma);
        }
        // A NaN in the comparison counts as alike.
        return !((hi - lo) / 3.0f >= sigma);
    }

private:
    BlockStatistics Block(std::uint32_t x, std::uint32_t y, int sx, int sy) const {
        float values[25];
        std::uint32_t c = 0;
        const std::int64_t W = image_.width, H = image_.height;
        // Offsets start at 1, so the seed's own row and column, where the neighbours to be marked
        // lie, stay out of the blocks.
        for (int dy = 1; dy <= 5; ++dy) {
            const std::int64_t yy = std::int64_t(y) + sy * dy;
            if (yy < 0 || yy >= H) continue;
            const unsigned char* codes = map_.row(static_cast<std::uint32_t>(yy));
            const unsigned short* pixels = image_.row(static_cast<std::uint32_t>(yy));
            for (int dx = 1; dx <= 5; ++dx) {
                const std::int64_t xx = std::int64_t(x) + sx * dx;
                // Any non-zero code is left out, including the leakage risks marked earlier in
                // this pass.
                if (xx < 0 || xx >= W || codes[xx] != 0) continue;
                values[c++] = pixels[xx];
            }
        }
        BlockStatistics s;
        s.count = c;
        if (c == 0) return s;
        float sum = 0;
        for (std::uint32_t i = 0; i < c; ++i) sum += values[i];
        s.mean = sum / float(c);
        if (c >= 3) {
            float squares = 0;
            for (std::uint32_t i = 0; i < c; ++i) {
                const float d = s.mean - values[i];
                squares += d * d;
            }
            s.sigma = std::sqrt(squares / float(c - 1));
        }
        return s;
    }

    const ip::RasterImage<unsigned short>& image_;
    const BadPixelMap& map_;
};

}  // namespace

bool MapPixelLeakage(const ip::RasterImage<unsigned short>& image, BadPixelMap* map,
                     ubrix::ProgressInterface* progress, ubrix::MessagingInterface* messages) {
    if (!map || map->empty()) return true;
    if (map->width != image.width || map->height != image.height) {
        if (messages)
            messages->Error(
                "Dimentions of the bad pixel map do not match image size.  Bad pixel leakage mapping is skipped.");
        return false;
    }
    const std::uint32_t W = map->width, H = map->height;
    std::string line1;
    std::uint64_t total = 0;
    // The extra counting pass is needed only for reports. Its total holds throughout the marking
    // pass, which neither adds nor removes codes above 1.
    if (progress) {
        line1 = calibration_detail::CalibratingLine(W, H);
        for (std::uint32_t y = 0; y < H; ++y) {
            const unsigned char* codes = map->row(y);
            if (!AnySeed(codes, W)) continue;
            for (std::uint32_t x = 0; x < W; ++x) total += codes[x] > 1;
        }
    }
    const SeedJudge judge(image, *map);
    std::uint64_t done = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
        unsigned char* codes = map->row(y);
        if (!AnySeed(codes, W)) continue;
        for (std::uint32_t x = 0; x < W; ++x) {
            if (codes[x] <= 1) continue;
            if (judge.Homogeneous(x, y)) {
                // Only code 0 is overwritten, so a neighbour that is itself a seed keeps its code
                // and is still visited.
                if (x > 0 && codes[x - 1] == 0) codes[x - 1] = kLeakageRisk;
                if (x + 1 < W && codes[x + 1] == 0) codes[x + 1] = kLeakageRisk;
                if (y > 0 && map->at(x, y - 1) == 0) map->at(x, y - 1) = kLeakageRisk;
                if (y + 1 < H && map->at(x, y + 1) == 0) map->at(x, y + 1) = kLeakageRisk;
            }
            // done counts the seeds finished before this one.
            if (progress &&
                !calibration_detail::ReportPixels64(progress, line1.c_str(), "(detecting pixel leakage risks)", done,
                                                    total))
                return false;
            ++done;
        }
    }
    return true;
}
