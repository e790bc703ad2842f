/*
 * Finds features in a sampled profile from its extreme values and the steepest steps between
 * neighbours. The outer diameter and wall finders extend a steepest step as a straight line up to
 * the profile's maximum; the inner diameter finder uses those steps only to bound its search for
 * two minima, and the level finder interpolates between samples. The functions share no state, and
 * their failure returns come before the first result is written.
 */
#include "measurement/marker_finders.h"

#include <cmath>
#include <vector>

#include "foundation/array_stats.h"
#include "foundation/numeric_convert.h"

namespace measurement {

namespace {

constexpr std::uint32_t kMinValues = 8;

// Element i is the step from sample i to i + 1, so an index into the result is also the index of
// the step's left sample.
std::vector<float> Differences(const float* v, std::uint32_t n) {
    std::vector<float> d(n - 1);
    for (std::uint32_t i = 0; i + 1 < n; ++i) d[i] = v[i + 1] - v[i];
    return d;
}

void Put(float* out, double value) {
    if (out) *out = float(value);
}

}  // namespace

bool FindOuterDiameter(const float* v, std::uint32_t n, float* first, float* second) {
    if (v == nullptr || n < kMinValues) return false;
    float vmax;
    ArrayMax(v, n, nullptr, &vmax);
    const std::vector<float> d = Differences(v, n);
    std::uint32_t imin, imax;
    float dmin, dmax;
    ArrayMin(d.data(), n - 1, &imin, &dmin);
    ArrayMax(d.data(), n - 1, &imax, &dmax);
    if (!(dmin < 0 && dmax > 0 && imin < imax)) return false;
    // Where the line through v[imin] with slope dmin reaches the maximum: v[imin] = 80, a maximum
    // of 100 and dmin = -10 give imin - 2.
    Put(first, imin + (double(vmax) - v[imin]) / dmin);
    Put(second, imax + (double(vmax) - v[imax]) / dmax);
    return true;
}

bool FindInnerDiameter(const float* v, std::uint32_t n, float* first, float* second) {
    if (v == nullptr || n < kMinValues) return false;
    const std::vector<float> d = Differences(v, n);
    std::uint32_t imin, imax;
    float dmin, dmax;
    ArrayMin(d.data(), n - 1, &imin, &dmin);
    ArrayMax(d.data(), n - 1, &imax, &dmax);
    std::uint32_t lo = 0, hi = n;
    if (dmin < 0 && dmax > 0 && imin < imax) {
        lo = imin;
        hi = imax;
    }
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (mid == lo) return false;
    std::uint32_t p1, p2;
    ArrayMin(v + lo, mid - lo, &p1, nullptr);
    ArrayMin(v + mid, hi - mid, &p2, nullptr);
    p1 += lo;
    p2 += mid;
    // Both minima must lie more than a tenth of the span from the middle: for lo = 0 and hi = 100,
    // p1 below 40 and p2 above 60. A single dip near the centre is thus not taken for two.
    const std::int64_t tol = (std::int64_t(hi) - lo) / 10;
    if (!(tol < std::int64_t(mid) - p1 && tol < std::int64_t(p2) - mid)) return false;
    Put(first, p1);
    Put(second, p2);
    return true;
}

bool FindWallThickness(const float* v, std::uint32_t n, float* first, float* second) {
    if (v == nullptr || n < kMinValues) return false;
    std::uint32_t imin, imax;
    float vmin, vmax;
    ArrayMin(v, n, &imin, &vmin);
    ArrayMax(v, n, &imax, &vmax);
    if (0.1 * n > imin || 0.9 * n < imin) return false;
    const std::vector<float> d = Differences(v, n);
    std::uint32_t p;
    float dp;
    bool edge;
    // The edge is sought on the side of the maximum: the steepest rise after the minimum, or the
    // steepest fall before it.
    if (imin < imax) {
        ArrayMax(d.data(), n - 1, &p, &dp);
        edge = dp > 0 && p > imin;
    } else {
        ArrayMin(d.data(), n - 1, &p, &dp);
        edge = dp < 0 && p < imin;
    }
    double e = edge ? p + (double(vmax) - v[p]) / dp : -1.0;
    if (e >= 0) {
        const double w = std::fabs(double(imin) - e);
        const std::uint32_t window = ubrix::SaturateCast<std::uint32_t>(w * 0.25);
        // A window longer than the profile (an edge extrapolated far outside
        // it) cannot be smoothed over; the unrefined edge stands.
        if (w > 8 && n < 3 * w && window <= n) {
            // The edge line keeps its slope but now ends at the highest smoothed value, so a lone
            // bright sample no longer sets the level. An edge 40 samples from the minimum gives a
            // window of 10.
            std::vector<float> smoothed(n);
            MovingAverage(v, n, window, smoothed.data());
            float smax;
            ArrayMax(smoothed.data(), n, nullptr, &smax);
            e = p + (double(smax) - v[p]) / dp;
        }
    }
    Put(first, imin);
    Put(second, e);
    return true;
}

bool FindEdgeLevels(const float* v, std::uint32_t n, double low_fraction, bool extrapolate_low, float* low,
                    double high_fraction, bool extrapolate_high, float* high) {
    if (v == nullptr || n < kMinValues) return false;
    std::uint32_t imin, imax;
    float vmin, vmax;
    ArrayMin(v, n, &imin, &vmin);
    ArrayMax(v, n, &imax, &vmax);
    const double range = double(vmax) - vmin;
    const double llo = vmin + low_fraction * range;
    const double lhi = vmin + high_fraction * range;
    double xlo, xhi;
    // Crossing between v[i] and v[i + step] (step +1 or -1) of the level.
    const auto crossing = [&](std::uint32_t i, int step, double level) {
        const std::uint32_t j = std::uint32_t(std::int64_t(i) + step);
        // A neighbour beyond either end (-1 wraps to a huge j) or of equal value leaves nothing to
        // interpolate, so the sample's own index is returned.
        if (j >= n || v[j] == v[i]) return double(i);
        return i + step * (level - v[i]) / (double(v[j]) - v[i]);
    };
    if (imin < imax) {
        std::uint32_t i = 0;
        while (i < n - 1 && v[i] < llo && v[i + 1] <= llo) ++i;
        xlo = crossing(i, +1, llo);
        std::uint32_t j = n - 1;
        while (j > 0 && v[j] > lhi && v[j - 1] >= lhi) --j;
        xhi = crossing(j, -1, lhi);
    } else {
        std::uint32_t i = 0;
        while (i < n - 1 && v[i] > lhi && v[i + 1] >= lhi) ++i;
        xhi = crossing(i, +1, lhi);
        std::uint32_t j = n - 1;
        while (j > 0 && v[j] < llo && v[j - 1] <= llo) --j;
        xlo = crossing(j, -1, llo);
    }
    if (llo == lhi || xlo == xhi) return false;
    const double s = (xhi - xlo) / (lhi - llo);
    // Extends the line through both crossings to the minimum and maximum. For values 0 to 100,
    // levels 16 and 84 crossed at 10 and 20 give s = 10 / 68, so the ends move out by about 2.35
    // to 7.65 and 22.35.
    Put(low, extrapolate_low ? xlo - (llo - vmin) * s : xlo);
    Put(high, extrapolate_high ? xhi + (double(vmax) - lhi) * s : xhi);
    return true;
}

}  // namespace measurement
