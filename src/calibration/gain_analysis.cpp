#include "calibration/gain_analysis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "calibration/calibration_support.h"
#include "foundation/array_stats.h"
#include "foundation/mirrored_border.h"
#include "processing/row_parallel.h"
#include "processing/running_median.h"

namespace {

using Image = ip::RasterImage<unsigned short>;
using FloatImage = ip::RasterImage<float>;

constexpr unsigned char kBadByGain = 3;
constexpr std::uint32_t kHalf = 10;  // the local window is 2 * kHalf + 1 wide and high
constexpr std::uint32_t kSide = 2 * kHalf + 1;
constexpr const char* kLine2 = "(detecting bad pixels per gain analysis)";

// A double as float, beyond the float range as the infinity of its sign.
inline float ToFloat(double v) {
    if (v > double(FLT_MAX)) return v < double(FLT_MAX) * 2 ? static_cast<float>(v) : INFINITY;
    if (v < -double(FLT_MAX)) return v > -double(FLT_MAX) * 2 ? static_cast<float>(v) : -INFINITY;
    return static_cast<float>(v);
}

// dU / dT for a rising target step; a flat or falling one gives the largest
// finite float for a rising value and 0 otherwise.
inline float GainQuotient(int du, double dt) {
    if (dt > 0) return ToFloat(double(du) / dt);
    return du > 0 ? FLT_MAX : 0.0f;
}

class Reporter {
public:
    Reporter(ubrix::ProgressInterface* progress, std::uint32_t W, std::uint32_t H, std::uint64_t total)
        : progress_(progress), total_(total) {
        if (progress) line1_ = calibration_detail::CalibratingLine(W, H);
    }
    // Adds `step` to done and reports; false: stop.
    bool Add(std::uint64_t step) {
        done_ += step;
        return !progress_ ||
               progress_->ReportPercent(line1_.c_str(), kLine2, static_cast<float>(done_), static_cast<float>(total_));
    }

private:
    ubrix::ProgressInterface* progress_;
    std::string line1_;
    std::uint64_t done_ = 0, total_;
};

// The median gain of each pixel's window, through the window medians of the
// integer differences d = R_last - R_0: with a rising target step the gain is
// a non-decreasing function of d, so the median of the gains is the gain of
// the median difference. The differences are ranked onto 16 bits (order kept)
// for the running median; `gain_of_rank` turns a median rank into its gain.
// False when the differences take more than 65536 values.
bool RankedMedianGains(const Image& first, const Image& last, double dt, Image* median_ranks,
                       std::vector<float>* gain_of_rank) {
    const std::uint32_t W = first.width, H = first.height;
    const unsigned bands = processing_detail::ProcessingThreads();
    auto index = [](unsigned short r0, unsigned short rl) { return std::size_t(int(rl) - int(r0) + 65535); };
    std::vector<std::vector<unsigned char>> present(bands);
    processing_detail::RunRowBands(bands, bands, [&](std::uint32_t b0, std::uint32_t b1) {
        for (std::uint32_t b = b0; b < b1; ++b) {
            std::vector<unsigned char> seen(131071, 0);
            const std::uint32_t y0 = processing_detail::SegmentStart(H, bands, b);
            const std::uint32_t y1 = processing_detail::SegmentStart(H, bands, b + 1);
            for (std::uint32_t y = y0; y < y1; ++y) {
                const unsigned short* r0 = first.row(y);
                const unsigned short* rl = last.row(y);
                for (std::uint32_t x = 0; x < W; ++x) seen[index(r0[x], rl[x])] = 1;
            }
            present[b] = std::move(seen);
        }
    });
    std::vector<unsigned short> rank(131071, 0);
    gain_of_rank->clear();
    for (std::size_t i = 0; i < 131071; ++i) {
        bool any = false;
        for (const auto& seen : present) any = any || seen[i];
        if (!any) continue;
        if (gain_of_rank->size() == 65536) return false;
        rank[i] = static_cast<unsigned short>(gain_of_rank->size());
        gain_of_rank->push_back(GainQuotient(int(i) - 65535, dt));
    }
    Image ranked;
    ranked.resize(W, H);
    processing_detail::RunRowBands(H, bands, [&](std::uint32_t y0, std::uint32_t y1) {
        for (std::uint32_t y = y0; y < y1; ++y) {
            const unsigned short* r0 = first.row(y);
            const unsigned short* rl = last.row(y);
            unsigned short* out = ranked.row(y);
            for (std::uint32_t x = 0; x < W; ++x) out[x] = rank[index(r0[x], rl[x])];
        }
    });
    RunningMedianFilterAuto(ranked, kSide, kSide, median_ranks, nullptr);
    return true;
}

// The window medians of d = R_last - R_0 for differences of any spread, from
// two running medians of 16-bit images: d clamped to 0..65535 (its median is
// the median of d clamped alike, as clamping keeps the order) and d clamped
// to -65535..0, stored shifted by 65535. The median of d is the first when
// that is above 0, else the second.
void ClampedMedians(const Image& first, const Image& last, Image* upper, Image* lower) {
    const std::uint32_t W = first.width, H = first.height;
    Image up, low;
    up.resize(W, H);
    low.resize(W, H);
    processing_detail::RunRowBands(H, processing_detail::ProcessingThreads(), [&](std::uint32_t y0, std::uint32_t y1) {
        for (std::uint32_t y = y0; y < y1; ++y) {
            const unsigned short* r0 = first.row(y);
            const unsigned short* rl = last.row(y);
            unsigned short* u = up.row(y);
            unsigned short* l = low.row(y);
            for (std::uint32_t x = 0; x < W; ++x) {
                const int d = int(rl[x]) - int(r0[x]);
                u[x] = static_cast<unsigned short>(std::max(d, 0));
                l[x] = static_cast<unsigned short>(std::min(d, 0) + 65535);
            }
        }
    });
    RunningMedianFilterAuto(up, kSide, kSide, upper, nullptr);
    RunningMedianFilterAuto(low, kSide, kSide, lower, nullptr);
}

// Throws for references and targets the detection cannot work on.
void CheckInputs(const std::vector<Image>& references, const std::vector<float>& targets) {
    if (targets.size() != references.size())
        throw std::invalid_argument("Number of target grey values differs from the number of reference images.");
    if (references.size() < 2)
        throw std::invalid_argument(
            "At least two reference images are neccessary for the bad pixel detection,\nbut only one was provided.");
    const std::uint32_t W = references[0].width, H = references[0].height;
    for (const Image& r : references)
        if (r.width != W || r.height != H)
            throw std::invalid_argument(
                "At least one of reference images has dimensions different than the source image");
    // A flat or falling overall step would make every gain 0 or the largest float.
    if (!(targets.back() > targets[0]))
        throw std::invalid_argument(
            "The target grey value of the last reference image must be higher than that of the dark frame for the "
            "bad pixel detection.");
}

// Each pixel's gain over the whole step, and its non-linearity: the spread of
// its gains over the single steps (0 with two references). False when stopped.
bool GainAndNonlinearity(const std::vector<Image>& references, const std::vector<float>& targets, Reporter& report,
                         FloatImage* gain, FloatImage* nonlinearity) {
    const std::size_t n = references.size();
    const std::uint32_t W = references[0].width, H = references[0].height;
    std::vector<double> dt(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) dt[k] = double(targets[k + 1]) - double(targets[k]);
    const double dt_all = double(targets[n - 1]) - double(targets[0]);
    gain->resize(W, H);
    nonlinearity->resize(W, H);
    const unsigned segments = processing_detail::SegmentCount(W, 256);
    const std::uint32_t rows_done = processing_detail::RunRowsInSegments(
        H, segments,
        [&](unsigned s, std::uint32_t y) {
            const std::uint32_t x0 = processing_detail::SegmentStart(W, segments, s);
            const std::uint32_t x1 = processing_detail::SegmentStart(W, segments, s + 1);
            const unsigned short* r0 = references[0].row(y);
            const unsigned short* rl = references[n - 1].row(y);
            float* g = gain->row(y);
            float* nl = nonlinearity->row(y);
            for (std::uint32_t x = x0; x < x1; ++x) g[x] = GainQuotient(int(rl[x]) - int(r0[x]), dt_all);
            if (n == 2) {
                std::fill(nl + x0, nl + x1, 0.0f);
                return;
            }
            const calibration_detail::ReferenceRows rows(references, y);
            const unsigned short* const* r = rows.data();
            for (std::uint32_t x = x0; x < x1; ++x) {
                float lo = INFINITY, hi = -INFINITY;
                for (std::size_t k = 0; k + 1 < n; ++k) {
                    const float q = GainQuotient(int(r[k + 1][x]) - int(r[k][x]), dt[k]);
                    lo = std::min(lo, q);
                    hi = std::max(hi, q);
                }
                nl[x] = hi - lo;
            }
        },
        [&](std::uint32_t) { return report.Add(std::uint64_t(W) * (2 * n + 2)); });
    return rows_done == H;
}

// The global test: a gain further than limit from the mean, or a
// non-linearity above it, marks the pixel; so does a NaN, which fails the
// comparisons. False when stopped.
bool MarkGlobally(const FloatImage& gain, const FloatImage& nonlinearity, float mean, double limit, BadPixelMap* map,
                  Reporter& report) {
    const std::uint32_t W = gain.width;
    for (std::uint32_t y = 0; y < gain.height; ++y) {
        const float* g = gain.row(y);
        const float* nl = nonlinearity.row(y);
        unsigned char* codes = map->row(y);
        for (std::uint32_t x = 0; x < W; ++x)
            if (!(std::fabs(double(g[x]) - double(mean)) <= limit && double(nl[x]) <= limit)) codes[x] = kBadByGain;
        if (!report.Add(W)) return false;
    }
    return true;
}

// What the local test takes: each unmarked pixel's gain is compared with the
// median gain of its window, and each row reported with `weight`.
struct LocalTest {
    const FloatImage& gain;
    double limit;
    BadPixelMap* map;
    Reporter& report;
    std::uint64_t weight;
    // A NaN fails the comparison and marks the pixel.
    void Test(std::uint32_t x, std::uint32_t y, float median) const {
        if (!(std::fabs(double(gain.at(x, y)) - double(median)) <= limit)) map->at(x, y) = kBadByGain;
    }
};

// The window medians from the ranked differences; false when stopped.
bool MarkByRankedMedians(const LocalTest& t, const Image& median_ranks, const std::vector<float>& gain_of_rank) {
    for (std::uint32_t y = 0; y < median_ranks.height; ++y) {
        const unsigned short* m = median_ranks.row(y);
        for (std::uint32_t x = 0; x < median_ranks.width; ++x)
            if (t.map->at(x, y) != kBadByGain) t.Test(x, y, gain_of_rank[m[x]]);
        if (!t.report.Add(t.weight)) return false;
    }
    return true;
}

// The window medians from the two clamped halves; false when stopped.
bool MarkByClampedMedians(const LocalTest& t, const Image& first, const Image& last, double dt_all) {
    Image upper, lower;
    ClampedMedians(first, last, &upper, &lower);
    for (std::uint32_t y = 0; y < upper.height; ++y) {
        const unsigned short* u = upper.row(y);
        const unsigned short* l = lower.row(y);
        for (std::uint32_t x = 0; x < upper.width; ++x) {
            if (t.map->at(x, y) == kBadByGain) continue;
            const int m = u[x] > 0 ? int(u[x]) : int(l[x]) - 65535;
            t.Test(x, y, GainQuotient(m, dt_all));
        }
        if (!t.report.Add(t.weight)) return false;
    }
    return true;
}

// Windows wider or higher than the image: one selection per pixel over the
// mirrored gains. False when stopped.
bool MarkBySelection(const LocalTest& t) {
    const std::uint32_t W = t.gain.width, H = t.gain.height;
    FloatImage bordered;
    AddMirroredBorder(t.gain, kHalf, kHalf, kHalf, kHalf, &bordered);
    float window[kSide * kSide];
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            if (t.map->at(x, y) == kBadByGain) continue;
            float* w = window;
            for (std::uint32_t j = 0; j < kSide; ++j, w += kSide) std::copy_n(bordered.row(y + j) + x, kSide, w);
            std::nth_element(window, window + 220, window + kSide * kSide);
            t.Test(x, y, window[220]);
        }
        if (!t.report.Add(t.weight)) return false;
    }
    return true;
}

// The local test against the median gain of each pixel's 21 x 21 window, by
// whichever way of finding the medians fits the image. False when stopped.
bool MarkLocally(const LocalTest& t, const Image& first, const Image& last, double dt_all) {
    if (t.gain.width < kSide || t.gain.height < kSide) return MarkBySelection(t);
    Image median_ranks;
    std::vector<float> gain_of_rank;
    if (RankedMedianGains(first, last, dt_all, &median_ranks, &gain_of_rank))
        return MarkByRankedMedians(t, median_ranks, gain_of_rank);
    return MarkByClampedMedians(t, first, last, dt_all);
}

}  // namespace

bool DetectBadPixelsByGain(const std::vector<ip::RasterImage<unsigned short>>& references,
                           const std::vector<float>& targets, float t1, float t2, BadPixelMap* map,
                           ubrix::ProgressInterface* progress) {
    if (!map) return false;
    CheckInputs(references, targets);
    const std::size_t n = references.size();
    const std::uint32_t W = references[0].width, H = references[0].height;
    if (map->width != W || map->height != H) {
        map->resize(W, H);
        for (auto& c : map->data) c = 0;
    }
    const std::uint64_t WH = std::uint64_t(W) * H;
    const bool local = t2 > 0;
    const std::uint64_t L = local ? 1764 * std::uint64_t(W) : 0;
    const std::uint64_t total = std::uint64_t(H) * (std::uint64_t(W) * (2 * n + 2) + L + W) + 3 * WH;
    Reporter report(progress, W, H, total);
    if (WH == 0) return false;  // no statistics without pixels

    FloatImage gain, nonlinearity;
    if (!GainAndNonlinearity(references, targets, report, &gain, &nonlinearity)) return false;
    // Statistics over the whole detector.
    float mean = 0, sigma = 0;
    if (!ArrayMean(gain.data.data(), gain.data.size(), &mean)) return false;
    if (!ArrayStdDev(gain.data.data(), gain.data.size(), mean, &sigma)) return false;
    if (!report.Add(3 * WH)) return false;

    if (!MarkGlobally(gain, nonlinearity, mean, double(t1) * double(sigma), map, report)) return false;
    if (local) {
        const LocalTest test{gain, double(t2) * double(sigma), map, report, L};
        const double dt_all = double(targets[n - 1]) - double(targets[0]);
        if (!MarkLocally(test, references[0], references[n - 1], dt_all)) return false;
    }
    if (progress) progress->Restart();
    return true;
}
