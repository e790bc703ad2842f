#include "processing/bad_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/array_stats.h"
#include "foundation/mirrored_border.h"
#include "foundation/numeric_convert.h"
#include "processing/noise.h"
#include "processing/random15.h"

namespace {

constexpr float kNoiseScale = 1.0f;
constexpr float kOctantWeightLimit = 1.5f;

// Clamped into 0..65535 and truncated; NaN gives 0.
unsigned short ToPixel(float value) { return ubrix::SaturateCast<unsigned short>(double(value)); }

struct Offset {
    int dx, dy;
};

// The quadratic-surface estimate of one pixel whose neighbour pairs are both
// broken. Holds the buffers reused from pixel to pixel.
class RingSearch {
public:
    RingSearch(const ip::RasterImage<unsigned short>& values, const BadPixelMap& codes, unsigned rings)
        : values_(values), codes_(codes), rings_(rings) {
        matrix_.resize(7, 6);
        points_.reserve(std::size_t(8) * rings * (rings + 1) / 2);
    }

    // (X, Y) in the bordered copies; false when no ring gave a fit.
    bool Estimate(int X, int Y, float* value) {
        float weight[8] = {};
        points_.clear();
        for (unsigned ring = 1; ring <= rings_; ++ring) {
            const int i = static_cast<int>(ring);
            const float step = 1.0f / static_cast<float>(i);
            for (int j = 0; j < i; ++j) {
                // o1 up the left side from the pixel's row, o2 along the top from
                // the left corner, ... ; ok and o(k+4) mirror each other.
                const Offset octant[8] = {{-i, -j}, {-i + j, -i}, {j, -i},     {i, -i + j},
                                          {i, j},   {i - j, i},   {-j, i}, {-i, i - j}};
                for (int k = 0; k < 8; ++k) {
                    if (!(weight[k] < kOctantWeightLimit)) continue;
                    if (codes_.at(X + octant[k].dx, Y + octant[k].dy) != 0) continue;
                    points_.push_back(octant[k]);
                    weight[k] += step;
                }
            }
            if (points_.size() <= 8) continue;
            bool opposite_pair = false;
            for (int k = 0; k < 4; ++k)
                opposite_pair = opposite_pair ||
                                (weight[k] >= kOctantWeightLimit && weight[k + 4] >= kOctantWeightLimit);
            if (opposite_pair && Fit(X, Y, value)) return true;
        }
        return false;
    }

private:
    bool Fit(int X, int Y, float* value) {
        matrix_.data.fill(0.0f);
        for (const Offset& p : points_) {
            const float dx = static_cast<float>(p.dx), dy = static_cast<float>(p.dy);
            const float basis[6] = {1.0f, dx, dy, dx * dy, dx * dx, dy * dy};
            const float v = values_.at(X + p.dx, Y + p.dy);
            for (int a = 0; a < 6; ++a) {
                float* row = matrix_.row(a);
                for (int b = a; b < 6; ++b) row[b] += basis[a] * basis[b];
                row[6] += basis[a] * v;
            }
        }
        for (int a = 1; a < 6; ++a)
            for (int b = 0; b < a; ++b) matrix_.at(b, a) = matrix_.at(a, b);
        if (!SolveLinearSystem(matrix_, &coefficients_)) return false;
        const float* c = coefficients_.data();
        float squares = 0;
        for (const Offset& p : points_) {
            const float dx = static_cast<float>(p.dx), dy = static_cast<float>(p.dy);
            const float surface = c[0] + c[1] * dx + c[2] * dy + c[3] * dx * dy + c[4] * dx * dx + c[5] * dy * dy;
            const float residual = surface - static_cast<float>(values_.at(X + p.dx, Y + p.dy));
            squares += residual * residual;
        }
        const float n = static_cast<float>(points_.size());
        const float s = std::sqrt(squares / (n - 1.0f));
        // The noise term in double, the value rounded to float once.
        *value = static_cast<float>(double(c[0]) + GaussianNoise() * double(kNoiseScale) * double(s));
        return true;
    }

    const ip::RasterImage<unsigned short>& values_;
    const BadPixelMap& codes_;
    const unsigned rings_;
    std::vector<Offset> points_;
    ubrix::array2d<float> matrix_;
    ubrix::vector<float> coefficients_;
};

// Index of the first non-zero byte in [from, n), or n.
std::uint32_t NextMarked(const unsigned char* row, std::uint32_t from, std::uint32_t n) {
    std::uint32_t x = from;
    // Maps are mostly zero: skip eight good codes at a time.
    for (; x + 8 <= n; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (word != 0) break;
    }
    for (; x < n; ++x)
        if (row[x] != 0) return x;
    return n;
}

// The bordered values and codes of the rows above, at and below row Y.
struct RowsAround {
    RowsAround(const ip::RasterImage<unsigned short>& values, const BadPixelMap& codes, int Y)
        : above(values.row(Y - 1)), here(values.row(Y)), below(values.row(Y + 1)), code_above(codes.row(Y - 1)),
          code_here(codes.row(Y)), code_below(codes.row(Y + 1)) {}
    const unsigned short *above, *here, *below;
    const unsigned char *code_above, *code_here, *code_below;
};

// The new value of the marked pixel at (X, Y) of the bordered copies: the
// mean of a good neighbour pair across it (both pairs when both are good),
// with noise of their spread; else the ring search's. False when that finds
// no fit.
bool Estimate(const RowsAround& r, std::uint32_t X, int Y, RingSearch& ring_search, float* value) {
    const bool horizontal = r.code_here[X - 1] == 0 && r.code_here[X + 1] == 0;
    const bool vertical = r.code_above[X] == 0 && r.code_below[X] == 0;
    const float L = r.here[X - 1], R = r.here[X + 1], U = r.above[X], D = r.below[X];
    if (horizontal && vertical) {
        const float rnd = static_cast<float>(Random15());
        *value = (L + R + U + D) * 0.25f +
                 (rnd / kRandom15Max - 0.5f) * kNoiseScale * std::min(std::fabs(U - D), std::fabs(L - R));
    } else if (horizontal) {
        *value = (L + R) * 0.5f + UniformNoise(2) * kNoiseScale * 0.5f * (L - R);
    } else if (vertical) {
        *value = (U + D) * 0.5f + UniformNoise(2) * kNoiseScale * 0.5f * (U - D);
    } else {
        return ring_search.Estimate(static_cast<int>(X), Y, value);
    }
    return true;
}

}  // namespace

bool CorrectBadPixels(ip::RasterImage<unsigned short>& image, const BadPixelMap& map, std::uint16_t radius,
                      ubrix::ProgressInterface* progress, ubrix::MessagingInterface* messages) {
    if (map.empty()) return true;
    if (map.width != image.width || map.height != image.height) {
        if (messages) messages->Error("Dimentions of the bad pixel map do not match image size.  Bad pixels correction is skipped.");
        return false;
    }
    const std::uint32_t width = image.width, height = image.height;

    char line1[64] = "";
    std::uint64_t total = 0;
    if (progress) {
        std::snprintf(line1, sizeof line1, "Calibrating %u x %u image", unsigned(width), unsigned(height));
        // Every marked pixel is reported, border pixels included.
        for (const unsigned char code : map) total += code != 0;
    }

    // The neighbour pairs need one mirrored pixel even when the radius leaves
    // no rings; a radius of 0 is taken as 1.
    const std::uint32_t border = std::max<std::uint32_t>(radius, 1);
    ip::RasterImage<unsigned short> values;
    BadPixelMap codes;
    AddMirroredBorder(image, border, border, border, border, &values);
    AddMirroredBorder(map, border, border, border, border, &codes);

    RingSearch ring_search(values, codes, border - 1);
    std::uint64_t visited = 0, not_corrected = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* map_row = map.row(y);
        unsigned short* out = image.row(y);
        const int Y = static_cast<int>(y + border);
        const RowsAround around(values, codes, Y);
        for (std::uint32_t x = NextMarked(map_row, 0, width); x < width; x = NextMarked(map_row, x + 1, width)) {
            float value = 0;
            if (Estimate(around, x + border, Y, ring_search, &value))
                out[x] = ToPixel(value);
            else
                ++not_corrected;
            if (progress) {
                if (!progress->ReportPixels(line1, "(correcting bad pixels)", static_cast<unsigned>(visited),
                                            static_cast<unsigned>(total)))
                    return false;
            }
            ++visited;
        }
    }
    if (progress && messages && not_corrected > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%llu bad pixels cannot be corrected.",
                      static_cast<unsigned long long>(not_corrected));
        messages->Warning(text);
    }
    return true;
}
