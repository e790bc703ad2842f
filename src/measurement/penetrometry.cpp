/*
 * Turns the mean grey values of two image squares into a thickness or an attenuation coefficient.
 * SquareGreyValue reduces a square to its mean and standard error; the formulas then use the
 * difference of the logarithms of two means, and each has a companion that combines the input
 * deviations as the root of their summed squares. EstimatedAttenuation has to succeed before its
 * companion is called, which takes the resulting coefficient and divides by the same thickness
 * difference.
 */
#include "measurement/penetrometry.h"

#include <climits>
#include <cmath>

#include "foundation/constants.h"

namespace measurement {
namespace {

// The smallest normal float: a thickness difference at or below it gives no coefficient.
constexpr float kSmallestDifference = 1.1754944e-37f;

// The added 1 keeps a black area finite: a mean of 0 gives ln 1 = 0.
float LogGrey(const AreaGrey& a) { return float(std::log(double(a.mean) + 1.0)); }

double Square(double v) { return v * v; }

}  // namespace

PixelRect SquareRect(std::int32_t x, std::int32_t y, std::uint16_t size) {
    if (x == UndefinedInt || y == UndefinedInt || size == 0) return {};
    // Worked in 64 bits so that a centre near the 32-bit limits does not overflow. Side 31 at x =
    // 100 gives x0 = 85 and x1 = 116, that is pixels 85 to 115.
    const std::int64_t x0 = std::int64_t(x) - size / 2, y0 = std::int64_t(y) - size / 2;
    const std::int64_t x1 = x0 + size, y1 = y0 + size;
    // Beyond 32 bits it lies outside every image; an empty rectangle says so.
    if (x0 < INT32_MIN || y0 < INT32_MIN || x1 > INT32_MAX || y1 > INT32_MAX) return {};
    return {std::int32_t(x0), std::int32_t(y0), std::int32_t(x1), std::int32_t(y1)};
}

bool SquareGreyValue(const Image16& image, const ValueLut* lut, std::int32_t x, std::int32_t y, std::uint16_t size,
                     AreaGrey* grey) {
    const PixelRect rect = SquareRect(x, y, size);
    double mean, stdev;
    if (!MeanInRect(image, rect, lut, &mean)) return false;
    StdevInRect(image, rect, lut, double(float(mean)), &stdev);
    grey->mean = float(mean);
    // The square has size * size pixels, so a deviation of 62 over side 31 gives a standard error
    // of 2. A size of 0 was already refused as an empty rectangle.
    grey->sigma = float(stdev / size);
    return true;
}

float MeasuredThickness(const AreaGrey& ref, const AreaGrey& mes, float ref_thickness, float mu) {
    // A log difference of 0.5 with mu = 0.05 adds 10 to the reference thickness. mu must not be 0.
    return float(ref_thickness + (double(LogGrey(ref)) - LogGrey(mes)) / mu);
}

float MeasuredThicknessPrecision(const AreaGrey& ref, const AreaGrey& mes, float mu, float mu_precision,
                                 float ref_thickness_precision) {
    const double dl = double(LogGrey(ref)) - LogGrey(mes);
    // Each term is an input's deviation times the slope of the thickness in that input: 1 / ((mean
    // + 1) * mu) for a grey value, dl / mu^2 for mu. Squaring drops the sign, so callers must
    // replace a precision of -1 (not given) beforehand.
    return float(std::sqrt(Square(ref_thickness_precision) + Square(ref.sigma / ((ref.mean + 1.0) * mu)) +
                           Square(mes.sigma / ((mes.mean + 1.0) * mu)) + Square(dl * mu_precision / (double(mu) * mu))));
}

bool EstimatedAttenuation(const AreaGrey& ref, const AreaGrey& mes, float ref_thickness, float mes_thickness,
                          float* mu) {
    const float dt = mes_thickness - ref_thickness;
    // Written as a negation so that a NaN difference is refused too.
    if (!(std::fabs(dt) > kSmallestDifference)) return false;
    *mu = float((double(LogGrey(ref)) - LogGrey(mes)) / dt);
    return true;
}

float EstimatedAttenuationPrecision(const AreaGrey& ref, const AreaGrey& mes, float ref_thickness,
                                    float mes_thickness, float mu, float ref_thickness_precision,
                                    float mes_thickness_precision) {
    const double dt = double(mes_thickness - ref_thickness);
    const double thickness_sigma =
        std::sqrt(Square(mes_thickness_precision) + Square(ref_thickness_precision));
    return float(std::sqrt(Square(ref.sigma / ((ref.mean + 1.0) * dt)) + Square(mes.sigma / ((mes.mean + 1.0) * dt)) +
                           Square(thickness_sigma * mu / dt)));
}

// The sums are exact integers: a float accumulator drifts for large squares
// (above 2^24 the additions of bright pixels round), whose side may reach 65535.
bool SquareMean(const measurement::Image16& image, const measurement::PixelRect& rect, float* mean) {
    double m;
    if (mean == nullptr || !measurement::MeanInRect(image, rect, nullptr, &m)) return false;
    *mean = float(m);
    return true;
}

bool SquareMeanThroughLut(const measurement::Image16& image, const measurement::PixelRect& rect,
                          const measurement::ValueLut& lut, float* mean) {
    double m;
    if (mean == nullptr || !measurement::MeanInRect(image, rect, &lut, &m)) return false;
    *mean = float(m);
    return true;
}

// The deviation is taken about the given mean, which is not recomputed; pass the one SquareMean
// gave for the same rectangle.
bool SquareStdev(const measurement::Image16& image, const measurement::PixelRect& rect, float mean, float* stdev) {
    double s;
    if (stdev == nullptr || !measurement::StdevInRect(image, rect, nullptr, mean, &s)) return false;
    *stdev = float(s);
    return true;
}

bool SquareStdevThroughLut(const measurement::Image16& image, const measurement::PixelRect& rect,
                           const measurement::ValueLut& lut, float mean, float* stdev) {
    double s;
    if (stdev == nullptr || !measurement::StdevInRect(image, rect, &lut, mean, &s)) return false;
    *stdev = float(s);
    return true;
}

}  // namespace measurement
