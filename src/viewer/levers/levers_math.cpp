/*
 * Turns histograms, screen views, gamma values and plot columns into the numbers LeversModel works
 * with, holding no state between calls. HistogramCut takes its threshold from CutCount,
 * WindowToRect orders the corners before it clips, and MappedFraction gets its exponent from
 * TrackPositionToGamma, so the curve follows the track bar's steps and not the exact gamma.
 */
#include "viewer/levers/levers_math.h"

#include <algorithm>
#include <cmath>

#include "foundation/image_rect.h"
#include "foundation/numeric_convert.h"
#include "foundation/rounding.h"
#include "platform/c_locale.h"

namespace levers {

// With keep 0.99 and a million pixels, 5000 are cut at each end.
std::uint64_t CutCount(float keep, std::uint64_t n) {
    if (!(keep < 1.0f)) return 0;  // NaN included: keep everything
    return ubrix::SaturateRound<std::uint64_t>((1.0 - double(keep)) * double(n) * 0.5);
}

void HistogramCut(const unsigned int* bins, std::uint64_t n, float keep, std::uint16_t* black,
                  std::uint16_t* white) {
    const std::uint64_t cut = CutCount(keep, n);
    std::uint32_t b = 0, w = 65535;
    std::uint64_t sum = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) {
        sum += bins[v];
        // The comparison is strict, so with a cut of 0 the scan passes empty bins and stops at the
        // first occupied one.
        if (sum > cut) {
            b = v;
            break;
        }
    }
    sum = 0;
    for (std::uint32_t v = 65536; v-- > 0;) {
        sum += bins[v];
        if (sum > cut) {
            w = v;
            break;
        }
    }
    // Only a cut past the middle of a sparse histogram could cross; keep the order.
    if (b > w) b = w = (b + w) / 2;
    *black = std::uint16_t(b);
    *white = std::uint16_t(w);
}

namespace {

// The + 1 turns the inclusive far corner into an exclusive edge: corners 5 and 2 with a limit of
// 100 give 2 and 6.
void CornersToEdges(std::int64_t a, std::int64_t b, std::int64_t limit, int* lo, int* hi) {
    const std::int64_t l = std::clamp<std::int64_t>(std::min(a, b), 0, limit);
    const std::int64_t h = std::clamp<std::int64_t>(std::max(a, b) + 1, 0, limit);
    *lo = int(l);
    *hi = int(h);
}

}  // namespace

bool WindowToRect(const ip::RasterImage<unsigned short>& image, int x0, int y0, int x1, int y1, int* rect) {
    const std::int64_t W = std::min<std::int64_t>(image.width, INT32_MAX);
    const std::int64_t H = std::min<std::int64_t>(image.height, INT32_MAX);
    CornersToEdges(x0, x1, W, &rect[0], &rect[2]);
    CornersToEdges(y0, y1, H, &rect[1], &rect[3]);
    return ClipRectToImage(image, rect);
}

std::int64_t RectArea(const int* rect) {
    const std::int64_t w = std::int64_t(rect[2]) - rect[0], h = std::int64_t(rect[3]) - rect[1];
    return w > 0 && h > 0 ? w * h : 0;
}

void VisibleRect(float zoom, int offset_x, int offset_y, int width, int height, int* rect) {
    const auto edge = [zoom](std::int64_t screen) { return ubrix::SaturateCast<int>(float(screen) / zoom); };
    rect[0] = edge(offset_x);
    rect[1] = edge(offset_y);
    rect[2] = edge(std::int64_t(width) + offset_x);
    rect[3] = edge(std::int64_t(height) + offset_y);
}

// Gamma 1 gives 256 - 128 = 128; gamma 0.1 gives 256 - 239 = 17, which is raised to 18.
int GammaToTrackPosition(float gamma) {
    const int p = 256 - RoundHalfUp(256.0 * std::pow(0.5, double(gamma)));
    return std::clamp(p, kGammaTrackMin, kGammaTrackMax);
}

float TrackPositionToGamma(int position) {
    return float(std::log((256.0 - position) * (1.0 / 256.0)) / std::log(0.5));
}

int PlotXToGreyValue(int first, int last, int x, int width) {
    if (width <= 0) return first;
    return int(first + std::int64_t(x) * (std::int64_t(last) - first + 1) / width);
}

float MappedFraction(int g, int black, int white, int gamma_position) {
    if (g == black && g == white) return 0.5f;
    if (white >= black) {
        if (g <= black) return 0.0f;
        if (g > white) return 1.0f;
    } else {
        if (g >= black) return 0.0f;
        if (g < white) return 1.0f;
    }
    // Equal points have returned above, so the divisor is not 0; with inverted points both
    // differences are negative and f stays in 0..1.
    const double f = double(g - black) / double(white - black);
    return float(std::pow(f, double(TrackPositionToGamma(gamma_position))));
}

std::string ShortestNumber(double v) { return ubrix::FormatC("%.15g", v); }

}  // namespace levers
