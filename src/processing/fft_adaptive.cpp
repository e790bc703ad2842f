/*
 * Reweights a half spectrum in place so that frequencies standing out from the image's own
 * background are favoured. Both weightings first read the whole spectrum, take the log power,
 * subtract a background estimated from the high frequencies and smooth the rest; a second pass
 * multiplies each complex value by a real weight. The isotropic one works on a radial profile, the
 * anisotropic one on a two-dimensional map smoothed through FftConvolve. Their errors are raised
 * before the second pass, so a refused image keeps its spectrum unchanged.
 */
#include "processing/fft_adaptive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "foundation/array_stats.h"
#include "foundation/rounding.h"
#include "foundation/vector.h"
#include "processing/fftw_support.h"
#include "processing/moving_average_doubles.h"

void ThrowTooSmallForFilter() { throw std::invalid_argument("Image is too small for this filter."); }

namespace {

unsigned U32(std::uint64_t v) { return static_cast<unsigned>(v); }

// Normalised radius of spectral element (y, x): 0 at the origin, near
// sqrt(2) in the far corner.
struct RadiusRow {
    float fy_term;  // (fy / ny)^2
    float Radius(std::uint32_t x, std::uint32_t nx) const {
        const float q = static_cast<float>(x) / static_cast<float>(nx);
        return std::sqrt(q * q + fy_term);
    }
};

RadiusRow RadiusRowOf(std::uint32_t y, std::uint32_t H) {
    const std::uint32_t ny = H / 2 + 1;
    // Rows from ny on hold the negative frequencies, folded here to their absolute value: with H =
    // 8 and ny = 5, row 5 gives 3 and row 7 gives 1.
    const std::uint32_t fy = y < ny ? y : H - y;
    const float q = static_cast<float>(fy) / static_cast<float>(ny);
    return {q * q};
}

// Widened to double before multiplying, so the square of a large float neither overflows nor loses
// digits.
double Power(const float* c) { return double(c[0]) * c[0] + double(c[1]) * c[1]; }

}  // namespace

IsotropicGeometry IsotropicGeometryOf(std::uint32_t width, std::uint32_t height) {
    IsotropicGeometry g{};
    // For 512 x 512: m = 257, bins = 364, window = 30, q = 192, d = 32, c1 = 208 and c2 = 240. The
    // two bands of d bins around c1 and c2 then cover 192 to 223 and 224 to 255, adjacent and
    // below m.
    g.m = std::min(width / 2 + 1, height / 2 + 1);
    g.bins = static_cast<std::uint32_t>(std::sqrt(2.0) * g.m + 1);
    g.window = g.bins / 12;
    g.q = static_cast<std::uint32_t>(0.75 * g.m);
    g.d = (g.m - g.q) / 2;
    g.c1 = g.q + g.d / 2;
    g.c2 = g.q + 3 * g.d / 2;
    return g;
}

void WeightIsotropic(const SpectrumView& s) {
    const IsotropicGeometry g = IsotropicGeometryOf(s.width, s.height);
    // A d of zero would leave both bands empty and make their means and the slope divide by zero.
    // It occurs for m up to 4.
    if (g.d == 0) ThrowTooSmallForFilter();
    const std::uint32_t L = g.bins;
    std::vector<double> sums(L, 0.0), profile(L, 0.0), smoothed(L, 0.0);
    std::vector<std::uint32_t> counts(L, 0);
    // Scaling by m makes one bin about one frequency step along the shorter axis; the clamp keeps
    // the index inside the L bins.
    auto bin_of = [&](float rr) {
        const int b = RoundHalfUp(rr * static_cast<float>(g.m));
        return static_cast<std::uint32_t>(std::clamp<int>(b, 0, int(L) - 1));
    };
    for (std::uint32_t y = 0; y < s.height; ++y) {
        const float* row = s.row(y);
        const RadiusRow radius = RadiusRowOf(y, s.height);
        for (std::uint32_t x = 0; x < s.nx; ++x) {
            const std::uint32_t b = bin_of(radius.Radius(x, s.nx));
            const double power = Power(row + 2 * x);
            // Powers of 1 or less add nothing, which avoids negative logarithms, but they are
            // still counted and so pull the bin's mean down.
            if (power > 1) sums[b] += std::log(power);
            ++counts[b];
        }
    }
    for (std::uint32_t i = 0; i < L; ++i) profile[i] = counts[i] ? sums[i] / counts[i] : 0.0;

    // Background line through the means of two bands of the high frequencies.
    auto band_mean = [&](std::uint32_t centre) {
        float sum = 0;
        const std::uint32_t first = centre - g.d / 2;
        for (std::uint32_t i = first; i < first + g.d; ++i) sum += static_cast<float>(profile[i]);
        return sum / static_cast<float>(g.d);
    };
    const float mean1 = band_mean(g.c1), mean2 = band_mean(g.c2);
    // A background rising with frequency is not accepted; the line is then flat at mean2. With
    // means 10 and 8 at bins 208 and 240 the slope is -1/16, so the line reaches 23 at bin 0.
    const float slope = mean2 < mean1 ? (mean2 - mean1) / static_cast<float>(g.c2 - g.c1) : 0.0f;
    for (std::uint32_t i = 0; i < L; ++i) {
        const float line = (static_cast<float>(i) - static_cast<float>(g.c2)) * slope + mean2;
        profile[i] = static_cast<float>(profile[i]) > line ? profile[i] - line : 0.0;
    }
    // After smoothing, the profile is multiplied by a triangle that is 0 at bin 0, which removes
    // the image's mean, and 1 at bin q. With q = 192 and L = 364, bins 96 and 278 both get 0.5.
    MovingAverageOfDoubles(profile.data(), L, g.window, smoothed.data());
    for (std::uint32_t i = 0; i < L; ++i)
        smoothed[i] *= i < g.q ? double(i) / g.q : double(L - i) / double(L - g.q);

    for (std::uint32_t y = 0; y < s.height; ++y) {
        float* row = s.row(y);
        const RadiusRow radius = RadiusRowOf(y, s.height);
        for (std::uint32_t x = 0; x < s.nx; ++x) {
            const double w = smoothed[bin_of(radius.Radius(x, s.nx))];
            row[2 * x] = static_cast<float>(row[2 * x] * w);
            row[2 * x + 1] = static_cast<float>(row[2 * x + 1] * w);
        }
    }
}

ubrix::array2d<float> AnisotropicKernel(std::uint32_t width, std::uint32_t height) {
    // The caller must ensure a smaller side of at least 12: r = 0 would make s zero and the centre
    // value 0 / 0.
    const int r = static_cast<int>(std::min(width, height) / 12);
    // This is 2 * sigma^2 with sigma = r / 3, so the Gaussian has fallen to exp(-4.5), about
    // 0.011, at distance r. Its sum is not normalised, since the caller divides by the maximum.
    const float s = static_cast<float>(2 * r * r) * (1.0f / 9.0f);
    ubrix::array2d<float> kernel;
    kernel.resize(2 * r + 1, 2 * r + 1);
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j)
            kernel.at(j + r, i + r) = std::exp(-static_cast<float>(i * i + j * j) / s);
    return kernel;
}

void WeightAnisotropic(const SpectrumView& s) {
    if (std::min(s.width, s.height) < 12) ThrowTooSmallForFilter();
    const std::uint32_t nx = s.nx, H = s.height, ny = H / 2 + 1;
    ubrix::array2d<float> map;
    map.resize(nx, H);
    for (std::uint32_t y = 0; y < H; ++y) {
        const float* row = s.row(y);
        float* out = map.row(y);
        for (std::uint32_t x = 0; x < nx; ++x) {
            const double power = Power(row + 2 * x);
            out[x] = power > 1 ? static_cast<float>(std::log(power)) : 0.0f;
        }
    }
    // Background: the high-frequency quadrant (both signs of fy) beyond rr = 0.5.
    const std::uint32_t y0 = static_cast<std::uint32_t>(0.5 * ny), x0 = static_cast<std::uint32_t>(0.5 * nx);
    double sum = 0;
    std::uint64_t count = 0;
    auto add_row = [&](std::uint32_t y) {
        const RadiusRow radius = RadiusRowOf(y, H);
        const float* row = map.row(y);
        for (std::uint32_t x = x0; x < nx; ++x) {
            if (radius.Radius(x, nx) >= 0.5f) {
                sum += row[x];
                ++count;
            }
        }
    };
    // Non-negative frequencies from y0 up; the next loop adds the negative ones with H - y above
    // y0. For H = 16 these are rows 4 to 8, then 9 to 11.
    for (std::uint32_t y = y0; y < ny && y < H; ++y) add_row(y);
    for (std::uint32_t y = ny; y + y0 < H; ++y) add_row(y);
    if (count == 0) ThrowTooSmallForFilter();
    const float background = static_cast<float>(sum / double(count));
    // Clipping at zero keeps differences below the background from cancelling neighbouring peaks
    // in the smoothing.
    for (float& v : map) v = v > background ? v - background : 0.0f;

    ubrix::array2d<float> smoothed;
    // Without a progress receiver the convolution cannot be stopped, so smoothed is complete on
    // return.
    FftConvolve(map, AnisotropicKernel(s.width, s.height), &smoothed, nullptr);
    float top = 0;
    // The maximum becomes the divisor of the weights, so the test below must come before the
    // spectrum is touched.
    ArrayMax(smoothed.data.data(), smoothed.size(), nullptr, &top);
    // Nothing rises above the background (a flat-zero image): no weights.
    if (!(top > 0)) ThrowTooSmallForFilter();

    for (std::uint32_t y = 0; y < H; ++y) {
        float* row = s.row(y);
        const float* m = smoothed.row(y);
        const RadiusRow radius = RadiusRowOf(y, H);
        for (std::uint32_t x = 0; x < nx; ++x) {
            const float rr = radius.Radius(x, nx);
            const float tau = rr < 0.5f ? rr / 0.5f : (1 - rr) / (1 - 0.5f);
            // Dividing by top also cancels the factor nx * H that the unnormalised convolution
            // leaves in m.
            const double w = double(tau) * (m[x] / top);
            row[2 * x] = static_cast<float>(row[2 * x] * w);
            row[2 * x + 1] = static_cast<float>(row[2 * x + 1] * w);
        }
    }
}

namespace {

// The reports of a convolution: the kernel's and the source's forward rows
// and columns, then the backward columns and rows, a sixth of the pixels
// each. Made before the plans, which it says it generates.
class ConvolveReports {
public:
    ConvolveReports(ubrix::ProgressInterface* progress, std::uint32_t W, std::uint32_t H)
        : progress_(progress), N_(std::uint64_t(W) * H) {
        if (!progress_) return;
        std::snprintf(line1_, sizeof line1_, "Convolving %u x %u image by weighting in Fourier space", unsigned(W),
                      unsigned(H));
        progress_->ReportPixels("Generating FFT-Plans...", "", 0, 0);
    }
    bool operator()(std::uint64_t done) const {
        return !progress_ || progress_->ReportPixels(line1_, line2_, U32(done), U32(N_));
    }
    // Between the transforms: the weighting, then the backward transform.
    void Filtering() {
        if (progress_)
            progress_->ReportPixels(line1_, "(filtering by weighting in Fourier space)", U32(2 * N_ / 3), U32(N_));
    }
    void Backward() { line2_ = "(performing backward Fourier Transform)"; }

private:
    ubrix::ProgressInterface* progress_;
    // Kept in 64 bits because 2 * N_ can pass the 32-bit range before the division: 50000 x 50000
    // pixels fit, twice that does not.
    std::uint64_t N_;
    char line1_[96] = "";
    const char* line2_ = "(performing forward Fourier Transform)";
};

// The kernel centred in a frame the size of k's, transformed forward into
// k. False when stopped.
bool ForwardKernel(const ubrix::array2d<float>& kernel, const fft::HalfSpectrum& k, std::uint32_t W,
                   std::uint32_t H, const ConvolveReports& report) {
    const std::uint32_t kw = kernel.width, kh = kernel.height, nx = k.nx();
    const std::uint64_t N = std::uint64_t(W) * H;
    // The kernel must fit the frame, or these unsigned differences wrap; FftConvolve checks that
    // first. An odd remainder goes to the far side: W = 100 and kw = 17 leave 41 zeros before and
    // 42 after.
    const std::uint32_t oy = (H - kh) / 2, ox = (W - kw) / 2;
    auto zero_row = [&](std::uint32_t y) { std::fill(k.row(y)[0], k.row(y)[0] + 2 * std::size_t(nx), 0.0f); };
    // Rows outside the kernel skip the row transform, as the spectrum of a zero row is zero, but
    // must be written because the column pass reads them.
    for (std::uint32_t y = 0; y < oy; ++y) zero_row(y);
    const bool kernel_rows = k.ForwardRows(
        oy, kh,
        [&](std::uint32_t y, float* buffer) {
            std::fill(buffer, buffer + W, 0.0f);
            std::copy(kernel.row(y - oy), kernel.row(y - oy) + kw, buffer + ox);
        },
        [&](std::uint32_t y) { return report(std::uint64_t(y - oy + 1) * W / 6); });
    if (!kernel_rows) return false;
    for (std::uint32_t y = oy + kh; y < H; ++y) zero_row(y);
    // There are about W / 2 columns, so H / 3 for each adds up to about a sixth of N.
    return k.ForwardColumns([&](std::uint32_t x) { return report(std::uint64_t(x + 1) * H / 3 + N / 6); });
}

// Each frequency of src times the magnitude of the kernel's.
void WeightByMagnitude(const fft::HalfSpectrum& src, const fft::HalfSpectrum& k, std::uint32_t H) {
    const std::uint32_t nx = k.nx();
    for (std::uint32_t y = 0; y < H; ++y) {
        float* v = src.row(y)[0];
        const float* kv = k.row(y)[0];
        for (std::uint32_t x = 0; x < nx; ++x) {
            // A real factor leaves the phase of src alone, so the kernel's offset in its frame
            // does not shift the result.
            const float magnitude = std::sqrt(kv[2 * x] * kv[2 * x] + kv[2 * x + 1] * kv[2 * x + 1]);
            v[2 * x] *= magnitude;
            v[2 * x + 1] *= magnitude;
        }
    }
}

}  // namespace

void FftConvolve(const ubrix::array2d<float>& source, const ubrix::array2d<float>& kernel,
                 ubrix::array2d<float>* result, ubrix::ProgressInterface* progress) {
    if (result == nullptr) return;
    if (source.empty() || kernel.empty()) {
        result->resize(0, 0);
        return;
    }
    if (kernel.width > source.width || kernel.height > source.height)
        throw std::runtime_error("Convolution kernels larger than the image are not supported");
    const std::uint32_t W = source.width, H = source.height;
    result->resize(W, H);
    // This happens before source is read, so result must not be the same array as source or
    // kernel.
    result->data.fill(0.0f);  // an interrupted run leaves zeros where it did not reach
    ConvolveReports report(progress, W, H);
    constexpr const char* kFailure = "Creation of one or more FFT plans failed";
    fft::HalfSpectrum k(W, H, false, kFailure);
    fft::HalfSpectrum src(W, H, true, kFailure);
    const std::uint64_t N = std::uint64_t(W) * H;
    // The kernel's spectrum must be complete before the weighting; a stop here or in any step
    // before the backward rows leaves result all zeros.
    if (!ForwardKernel(kernel, k, W, H, report)) return;

    const bool source_rows = src.ForwardRows(
        0, H, [&](std::uint32_t y, float* buffer) { std::copy(source.row(y), source.row(y) + W, buffer); },
        [&](std::uint32_t y) { return report(std::uint64_t(y + 1) * W / 6 + N / 3); });
    if (!source_rows) return;
    if (!src.ForwardColumns([&](std::uint32_t x) { return report(std::uint64_t(x + 1) * H / 3 + N / 2); })) return;
    report.Filtering();
    WeightByMagnitude(src, k, H);
    report.Backward();
    if (!src.BackwardColumns([&](std::uint32_t x) { return report(std::uint64_t(x + 1) * H / 3 + 2 * N / 3); }))
        return;
    // The first rows of result are written here, so a stop during this step leaves it partly
    // filled.
    src.BackwardRows([&](std::uint32_t y, const float* buffer) { std::copy(buffer, buffer + W, result->row(y)); },
                     [&](std::uint32_t y) { return report(std::uint64_t(y + 1) * W / 6 + 5 * N / 6); });
}
