#include "processing/spot_removal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "foundation/array_stats.h"
#include "foundation/mirrored_border.h"
#include "processing/running_mean.h"

namespace {

// The dispersion of base around each window of bordered (the source with
// its mirrored border), into destination (sized already):
// sum (b - v)^2 = n b^2 - 2 b sum v + sum v^2, from window sums kept in
// exact integers: the same number the square-by-square double sum gives
// while it is exact. v^2 < 2^32 and the window has fewer than 2^32
// pixels, so the sums of squares fit 64 bits.
void WindowDispersion(const ip::RasterImage<unsigned short>& bordered, const ip::RasterImage<unsigned short>& base,
                      std::uint32_t wx, std::uint32_t wy, ip::RasterImage<float>* destination) {
    const std::uint32_t W = base.width, H = base.height, BW = bordered.width;
    const std::uint64_t n = std::uint64_t(wx) * wy;
    std::vector<std::uint64_t> col_sum(BW, 0), col_squares(BW, 0);
    auto add_row = [&](std::uint32_t r, bool entering) {
        const unsigned short* row = bordered.row(r);
        for (std::uint32_t c = 0; c < BW; ++c) {
            const std::uint64_t v = row[c];
            if (entering) {
                col_sum[c] += v;
                col_squares[c] += v * v;
            } else {
                col_sum[c] -= v;
                col_squares[c] -= v * v;
            }
        }
    };
    for (std::uint32_t r = 0; r + 1 < wy; ++r) add_row(r, true);
    using Wide = unsigned __int128;
    const double divisor = double(n - 1);
    for (std::uint32_t y = 0; y < H; ++y) {
        add_row(y + wy - 1, true);
        std::uint64_t sum = 0, squares = 0;
        for (std::uint32_t c = 0; c + 1 < wx; ++c) {
            sum += col_sum[c];
            squares += col_squares[c];
        }
        const unsigned short* b = base.row(y);
        float* out = destination->row(y);
        for (std::uint32_t x = 0; x < W; ++x) {
            sum += col_sum[x + wx - 1];
            squares += col_squares[x + wx - 1];
            const Wide bv = b[x];
            const Wide total = Wide(n) * bv * bv + squares;
            const Wide cross = 2 * bv * sum;
            // The sum of squares is never negative, so total >= cross.
            const double d = double(total - cross) / divisor;
            out[x] = d > double(FLT_MAX) ? FLT_MAX : static_cast<float>(d);
            sum -= col_sum[x];
            squares -= col_squares[x];
        }
        add_row(y, false);
    }
}

}  // namespace

void LocalDispersion(const ip::RasterImage<unsigned short>& source, const ip::RasterImage<unsigned short>& base,
                     std::uint32_t wx, std::uint32_t wy, ip::RasterImage<float>* destination) {
    if (destination == nullptr) return;
    if (source.empty()) {
        destination->resize(0, 0);
        return;
    }
    if (wx > source.width || wy > source.height)
        throw std::invalid_argument("Dispersion window is biger than the image.");
    if (base.width != source.width || base.height != source.height)
        throw std::invalid_argument("Size of source and base images for dispersion calculation is not equal.");
    const std::uint32_t W = source.width, H = source.height;
    if (std::uint64_t(wx) * wy <= 1) {
        destination->resize(W, H);
        destination->data.fill(0.0f);
        return;
    }
    const std::uint32_t left = (wx - 1) / 2, top = (wy - 1) / 2;
    ip::RasterImage<unsigned short> bordered;
    AddMirroredBorder(source, left, wx - 1 - left, top, wy - 1 - top, &bordered);
    destination->resize(W, H);
    WindowDispersion(bordered, base, wx, wy, destination);
}

namespace {

// Ascending sort of non-negative floats: their bit patterns sort alike.
void SortNonNegative(std::vector<float>& values) {
    const std::size_t n = values.size();
    std::vector<std::uint32_t> keys(n), scratch(n);
    std::memcpy(keys.data(), values.data(), n * sizeof(float));
    constexpr int kBits = 11;
    constexpr std::uint32_t kBins = 1u << kBits;
    std::vector<std::size_t> count(kBins);
    for (int shift = 0; shift < 32; shift += kBits) {
        std::fill(count.begin(), count.end(), 0);
        for (std::uint32_t k : keys) ++count[(k >> shift) & (kBins - 1)];
        std::size_t start = 0;
        for (std::size_t& c : count) {
            const std::size_t here = c;
            c = start;
            start += here;
        }
        for (std::uint32_t k : keys) scratch[count[(k >> shift) & (kBins - 1)]++] = k;
        keys.swap(scratch);
    }
    std::memcpy(values.data(), keys.data(), n * sizeof(float));
}

// The square root of the mean of the dispersion values from the median up to
// about the upper quartile, summed in ascending order.
float NoiseEstimate(const ip::RasterImage<float>& dispersion) {
    std::vector<float> values(dispersion.begin(), dispersion.end());
    SortNonNegative(values);
    const std::size_t N = values.size();
    float mean = 0;
    ArrayMean(values.data() + N / 2, static_cast<std::uint32_t>(N / 4), &mean);
    return std::sqrt(mean);
}

// One pass over the work image; returns whether the destination changed.
// False from `stopped` when a progress report was refused.
struct PassResult {
    std::uint64_t replacements = 0;
    bool changed = false;
    bool stopped = false;
};

// Each column's minimum, maximum and sum over rows y - 2 .. y + 2.
void FiveRowColumns(const ip::RasterImage<unsigned short>& work, std::uint32_t y, unsigned short* col_min,
                    unsigned short* col_max, std::uint32_t* col_sum) {
    const std::uint32_t W = work.width;
    const std::size_t stride = W;
    const unsigned short* r0 = work.row(y - 2);
    for (std::uint32_t c = 0; c < W; ++c) {
        unsigned short lo = r0[c], hi = r0[c];
        std::uint32_t s = r0[c];
        for (int j = 1; j < 5; ++j) {
            const unsigned short v = r0[c + j * stride];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            s += v;
        }
        col_min[c] = lo;
        col_max[c] = hi;
        col_sum[c] = s;
    }
}

// The full test of the 5 x 5 neighbourhood around (x, y): its extreme
// farther from the median is a spot when it lies at least k times the
// deviation of the 24 others (at least sigma_n) from their mean, and the
// median does not; then the pixels of the 3 x 3 around (x, y) that lie as
// far take its median. Out of line and cold: the test is rare, and inlined
// it cost the cheap bound's loop about 8% more instructions.
[[gnu::noinline, gnu::cold]] void ReplaceSpot(const ip::RasterImage<unsigned short>& work, std::uint32_t x,
                                              std::uint32_t y, float k, float sigma_n,
                                              ip::RasterImage<unsigned short>* dst, PassResult& result) {
    unsigned short window[25];
    for (int j = 0; j < 5; ++j) std::memcpy(window + 5 * j, work.row(y - 2 + j) + (x - 2), 5 * sizeof(unsigned short));
    std::sort(window, window + 25);
    const unsigned short med = window[12];
    const unsigned short mid = static_cast<unsigned short>((unsigned(window[0]) + window[24]) / 2);
    const bool low_candidate = !(med < mid);
    const unsigned short candidate = low_candidate ? window[0] : window[24];
    const unsigned short* others = low_candidate ? window + 1 : window;
    float m = 0, s = 0;
    ArrayMean(others, 24, &m);
    ArrayStdDev(others, 24, m, &s);
    const float thr = k * std::max(s, sigma_n);
    if (!(std::fabs(float(candidate) - m) >= thr && std::fabs(float(med) - m) <= thr)) return;

    unsigned short around[9];
    for (int j = 0; j < 3; ++j) std::memcpy(around + 3 * j, work.row(y - 1 + j) + (x - 1), 3 * sizeof(unsigned short));
    std::sort(around, around + 9);
    const unsigned short med3 = around[4];
    for (std::uint32_t v = y - 1; v <= y + 1; ++v) {
        const unsigned short* in = work.row(v);
        unsigned short* out = dst->row(v);
        for (std::uint32_t u = x - 1; u <= x + 1; ++u) {
            if (std::fabs(float(in[u]) - m) >= thr) {
                result.changed = result.changed || out[u] != med3;
                out[u] = med3;
                ++result.replacements;
            }
        }
    }
}

PassResult SpotPass(const ip::RasterImage<unsigned short>& work, float k, float sigma_n,
                    ip::RasterImage<unsigned short>* dst, ubrix::ProgressInterface* progress, const char* line1,
                    const char* line2) {
    PassResult result;
    const std::uint32_t W = work.width, H = work.height;
    // A neighbourhood can only pass when its candidate lies at least k sigma_n
    // from the mean of the other 24 values: the cheap bound (from the 5 x 5
    // minimum, maximum and sum) skips the sort wherever both extremes stay
    // within it, which is nearly everywhere on a noisy background. This loop
    // is the pass's inner loop, kept whole.
    const float least_threshold = k * sigma_n;
    std::vector<unsigned short> col_min(W), col_max(W);
    std::vector<std::uint32_t> col_sum(W);
    for (std::uint32_t y = 2; y + 2 < H; ++y) {
        FiveRowColumns(work, y, col_min.data(), col_max.data(), col_sum.data());
        for (std::uint32_t x = 2; x + 2 < W; ++x) {
            const unsigned short lo =
                std::min({col_min[x - 2], col_min[x - 1], col_min[x], col_min[x + 1], col_min[x + 2]});
            const unsigned short hi =
                std::max({col_max[x - 2], col_max[x - 1], col_max[x], col_max[x + 1], col_max[x + 2]});
            const std::uint32_t total = col_sum[x - 2] + col_sum[x - 1] + col_sum[x] + col_sum[x + 1] + col_sum[x + 2];
            // The means of the 24 values without the minimum and without the
            // maximum, as ArrayMean gives them (an exact integer sum in double).
            const float mean_without_lo = static_cast<float>(double(total - lo) / 24.0);
            const float mean_without_hi = static_cast<float>(double(total - hi) / 24.0);
            if (std::fabs(float(lo) - mean_without_lo) < least_threshold &&
                std::fabs(float(hi) - mean_without_hi) < least_threshold)
                continue;
            ReplaceSpot(work, x, y, k, sigma_n, dst, result);
        }
        if (progress && y % 10 == 0) {
            const std::uint64_t done = std::uint64_t(y + 1) * W;
            if (!progress->ReportPixels(line1, line2, static_cast<unsigned>(done),
                                        static_cast<unsigned>(std::uint64_t(W) * H))) {
                result.stopped = true;
                return result;
            }
        }
    }
    return result;
}

}  // namespace

void RemoveSpotsAdaptive(const ip::RasterImage<unsigned short>& source, float k, unsigned max_passes,
                         ip::RasterImage<unsigned short>* destination, ubrix::ProgressInterface* progress) {
    if (destination == nullptr) return;
    if (source.width < 5 || source.height < 5) {
        if (destination != &source) *destination = source;
        return;
    }
    const std::uint32_t W = source.width, H = source.height;
    const unsigned total = static_cast<unsigned>(std::uint64_t(W) * H);
    char line1[64] = "";
    if (progress) {
        std::snprintf(line1, sizeof line1, "Processsing %u x %u image", unsigned(W), unsigned(H));
        progress->ReportPixels("Estimating noise...", "", 0, total);
    }
    float sigma_n = 0;
    {
        ip::RasterImage<unsigned short> local_mean;
        WindowMeanRaster(source, 11, 11, &local_mean);
        ip::RasterImage<float> dispersion;
        LocalDispersion(source, local_mean, 11, 11, &dispersion);
        sigma_n = NoiseEstimate(dispersion);
    }

    ip::RasterImage<unsigned short> work;
    for (unsigned pass = 0; pass < max_passes; ++pass) {
        if (pass == 0) {
            work = source;
            if (destination != &source) *destination = source;
        } else {
            work = *destination;
        }
        char line2[64] = "";
        if (progress) std::snprintf(line2, sizeof line2, "Pass %u of maximum %u  ", pass + 1, max_passes);
        const PassResult result = SpotPass(work, k, sigma_n, destination, progress, line1, line2);
        // A pass that changed nothing would be repeated identically by the next.
        if (result.stopped || result.replacements == 0 || !result.changed) return;
    }
}
