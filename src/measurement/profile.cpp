/*
 * Lays a grid of sample points over a profile line, converts sample indices to positions and sets
 * the two markers. SampleLine checks its input and hands over to a discrete grid of whole pixels
 * or an interpolating one; SamplePointCount works out the grid size with the same helpers, without
 * allocating. Fetch and Load read the line and width first, call PrepareSampling to derive the
 * grid, and only then read the rest. IndexToPosition uses both the line and the grid, so
 * PrepareSampling has to run after any change to the line or width.
 */
#include "measurement/profile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/exceptions.h"
#include "foundation/numeric_convert.h"
#include "foundation/rounding.h"
#include "measurement/marker_finders.h"
#include "services/international_ini_file.h"
#include "services/registrator.h"

namespace measurement {

// The limit is spelled out in digits, so this text has to change together with kMaxSamplePoints.
const char* const kSamplingLimitText =
    "The profile line is too long or too wide to be sampled (more than 100000000 sample points).";

namespace {

constexpr float kUnset = float(UndefinedInt);
// Coordinates beyond this cannot come from an image; rounding them to whole
// pixels in 64 bits must stay exact.
constexpr double kMaxCoordinate = 1e15;

const char* const kTooLargeMessage = kSamplingLimitText;

// RoundHalfUp in 64 bits without the library floor call: the sampling loops run
// it for every grid point. Values beyond any image (only from degenerate float
// input) saturate instead of reaching an undefined conversion.
inline std::int64_t RoundHalfUp64(double v) {
    if (!(std::fabs(v) < 4.0e18)) return std::isnan(v) ? 0 : (v > 0 ? std::int64_t(4e18) : -std::int64_t(4e18));
    std::int64_t f = static_cast<std::int64_t>(v);
    // The cast truncates towards zero, so negative fractions are stepped down to the floor: -2.5
    // gives -2, then -3, and the remainder of 0.5 rounds it up to -2.
    if (static_cast<double>(f) > v) --f;
    return v - static_cast<double>(f) >= 0.5 ? f + 1 : f;
}

// RoundHalfUp of |v| < 2^30 in 32 bits.
inline std::int32_t RoundHalfUp32(float v) {
    std::int32_t f = static_cast<std::int32_t>(v);
    f -= static_cast<float>(f) > v;
    return f + (v - static_cast<float>(f) >= 0.5f);
}

constexpr std::uint32_t kBlock = 8;

// Walks nb rows side by side: whole pixels along the major axis, the minor
// coordinate added up in single precision and rounded half up.
template <bool Small>
void WalkRows(ip::point<float>* const* out, std::int64_t* major, float* minor, std::uint32_t nb, std::uint32_t n,
              std::int64_t major_sign, float minor_step, bool horizontal) {
    // The rows of a block advance together, one sample at a time. minor keeps the unrounded
    // running value and only the copy written out is rounded, so the path follows the slope of the
    // line.
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t b = 0; b < nb; ++b) {
            const float a = float(major[b]);
            const float v = Small ? float(RoundHalfUp32(minor[b])) : float(RoundHalfUp64(minor[b]));
            out[b][i] = horizontal ? ip::point<float>(a, v) : ip::point<float>(v, a);
            major[b] += major_sign;
            minor[b] += minor_step;
        }
    }
}

void CheckGridSize(double along, double across) {
    // The product is formed in double, so it cannot wrap, and a NaN fails the test too. Callers
    // run this before they narrow the counts to 32 bits and allocate.
    if (!(along * across <= double(kMaxSamplePoints))) throw ubrix::invalid_operation(kTooLargeMessage);
}

// The grid of the discrete method: samples along the line and rows across it.
void DiscreteGrid(float dx, float dy, float width, double* n_d, double* rows_d) {
    // Both ends count, hence the + 1: dx = 10 and dy = 3 give 11 and 4, so the line gets 11
    // samples.
    const double nx = double(std::llabs(RoundHalfUp64(dx))) + 1;
    const double ny = double(std::llabs(RoundHalfUp64(dy))) + 1;
    *rows_d = double(RoundHalfUp64(width));
    *n_d = nx > ny ? nx : ny;
}

// Samples and rows share one step: a length of 10, a width of 4 and a step of 0.5 give 21 samples
// in 9 rows.
void InterpolatingGrid(float dx, float dy, float width, float step, double* n_d, double* rows_d) {
    const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
    *n_d = double(RoundHalfUp64(length / step)) + 1;
    *rows_d = double(RoundHalfUp64(double(width) / step)) + 1;
}

void SampleDiscrete(float x1, float y1, float dx, float dy, float width, ubrix::array2d<ip::point<float> >* grid) {
    double n_d, rows_d;
    DiscreteGrid(dx, dy, width, &n_d, &rows_d);
    const double nx = double(std::llabs(RoundHalfUp64(dx))) + 1;
    const double ny = double(std::llabs(RoundHalfUp64(dy))) + 1;
    CheckGridSize(n_d, rows_d);
    const std::uint32_t n = std::uint32_t(n_d);
    const std::uint32_t rows = std::uint32_t(rows_d);
    grid->resize(n, rows);
    if (rows == 0) return;
    // Shift along the major axis per row of offset, which lets the rows start on a perpendicular
    // to the line. For dx = dy > 0 it is 0.5: the row at offset 2 gets m = 1 and starts 1 back
    // along the major axis and -1 + 2 = 1 across it, at right angles to the line.
    const double c = double(dx) * dy / (double(dx) * dx + double(dy) * dy);
    // Rows are counted from the line itself: 5 rows run from -2 to 2, 4 rows from -1 to 2, with
    // the extra one on the positive side.
    const std::int64_t half = (std::int64_t(rows) - 1) / 2;
    const bool horizontal = nx > ny;
    // Along the major axis whole pixels; across it a single-precision walk.
    const float major_start = horizontal ? x1 : y1;
    const float minor_start = horizontal ? y1 : x1;
    const float major_d = horizontal ? dx : dy;
    const float minor_d = horizontal ? dy : dx;
    const std::int64_t major_sign = major_d >= 0 ? 1 : -1;
    const float minor_step = minor_d / std::fabs(major_d);
    const std::int64_t major_origin = RoundHalfUp64(major_start);
    // Every minor coordinate of the grid lies within this bound (a shift m that
    // is not 0 is at most twice |o c|); below 2^30 the rounding can stay in
    // 32-bit arithmetic.
    const double bound = std::fabs(double(minor_start)) + double(rows) + 2 * double(rows) * std::fabs(c) *
                             std::fabs(double(minor_d) / double(major_d)) + double(n) * std::fabs(double(minor_step)) + 2;
    // The limit is 2^30, the range RoundHalfUp32 is made for; larger coordinates take the 64-bit
    // rounding.
    const bool small = bound < 1073741824.0;
    // Rows are walked a block at a time, so the single-precision walks of
    // several rows overlap instead of waiting on one addition after another.
    for (std::uint32_t k0 = 0; k0 < rows; k0 += kBlock) {
        const std::uint32_t nb = std::min(kBlock, rows - k0);
        float minor[kBlock];
        std::int64_t major[kBlock];
        ip::point<float>* out[kBlock];
        for (std::uint32_t b = 0; b < nb; ++b) {
            const std::int64_t o = std::int64_t(k0 + b) - half;
            const std::int64_t m = RoundHalfUp64(double(o) * c);
            // Starting m pixels back on the major axis moves the line by m * minor_d / major_d
            // across it; taking that off keeps the row parallel to the line at offset o.
            minor[b] = minor_start - float(m) * minor_d / major_d + float(o);
            major[b] = major_origin - m;
            out[b] = grid->row(k0 + b);
        }
        if (small) {
            WalkRows<true>(out, major, minor, nb, n, major_sign, minor_step, horizontal);
        } else {
            WalkRows<false>(out, major, minor, nb, n, major_sign, minor_step, horizontal);
        }
    }
}

void SampleInterpolating(float x1, float y1, float dx, float dy, float width, float step,
                         ubrix::array2d<ip::point<float> >* grid) {
    double n_d, rows_d;
    InterpolatingGrid(dx, dy, width, step, &n_d, &rows_d);
    CheckGridSize(n_d, rows_d);
    const std::uint32_t n = std::uint32_t(n_d);
    const std::uint32_t rows = std::uint32_t(rows_d);
    grid->resize(n, rows);
    const double ax = double(dx) / n, ay = double(dy) / n;
    // The row step is the sample step turned by 90 degrees, so points are equally spaced in both
    // directions.
    const double cx = -double(dy) / n, cy = double(dx) / n;
    double row_x = x1 + rows * 0.5 * double(dy) / n;
    double row_y = y1 - rows * 0.5 * double(dx) / n;
    for (std::uint32_t k = 0; k < rows; ++k) {
        double x = row_x, y = row_y;
        ip::point<float>* out = grid->row(k);
        for (std::uint32_t i = 0; i < n; ++i) {
            out[i] = ip::point<float>(float(x), float(y));
            x += ax;
            y += ay;
        }
        row_x += cx;
        row_y += cy;
    }
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// Unset coordinates, or a width or step that is not positive (NaN included), give an empty grid,
// whereas coordinates that are not finite or too large throw. The unset test therefore has to come
// first.
void SampleLine(float x1, float y1, float x2, float y2, float width, float step, bool interpolate,
                ubrix::array2d<ip::point<float> >* grid) {
    if (grid == nullptr) return;
    try {
        if (x1 == kUnset || y1 == kUnset || x2 == kUnset || y2 == kUnset || !(width > 0) || !(step > 0)) {
            grid->resize(0, 0);
            return;
        }
        if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2) || !Finite(width) || !Finite(step) ||
            std::fabs(x1) > kMaxCoordinate || std::fabs(y1) > kMaxCoordinate || std::fabs(x2) > kMaxCoordinate ||
            std::fabs(y2) > kMaxCoordinate || width > float(kMaxSamplePoints))
            throw ubrix::invalid_operation(kTooLargeMessage);
        // A line without length is one point, whatever the width. Without this case SampleDiscrete
        // would divide zero by zero.
        if (x1 == x2 && y1 == y2) {
            grid->resize(1, 1);
            grid->at(0, 0) = ip::point<float>(x1, y1);
            return;
        }
        const float dx = x2 - x1, dy = y2 - y1;
        if (interpolate) {
            SampleInterpolating(x1, y1, dx, dy, width, step, grid);
        } else {
            if (step != 1.0f)
                throw ubrix::invalid_operation("Non-unity sampling requested for discrete space method.");
            SampleDiscrete(x1, y1, dx, dy, width, grid);
        }
    } catch (...) {
        // An error leaves an empty grid, not a partly filled one, before the exception goes on to
        // the caller.
        grid->resize(0, 0);
        throw;
    }
}

// Repeats the tests of SampleLine in the same order, so a change there belongs here too. Where
// SampleLine would throw for the size, this returns kMaxSamplePoints + 1; a discrete request with
// a step other than 1 counts as 0.
std::uint64_t SamplePointCount(float x1, float y1, float x2, float y2, float width, float step, bool interpolate) {
    constexpr std::uint64_t kRefused = kMaxSamplePoints + 1;
    if (x1 == kUnset || y1 == kUnset || x2 == kUnset || y2 == kUnset || !(width > 0) || !(step > 0)) return 0;
    if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2) || !Finite(width) || !Finite(step) ||
        std::fabs(x1) > kMaxCoordinate || std::fabs(y1) > kMaxCoordinate || std::fabs(x2) > kMaxCoordinate ||
        std::fabs(y2) > kMaxCoordinate || width > float(kMaxSamplePoints))
        return kRefused;
    if (x1 == x2 && y1 == y2) return 1;
    if (!interpolate && step != 1.0f) return 0;
    double n_d, rows_d;
    if (interpolate)
        InterpolatingGrid(x2 - x1, y2 - y1, width, step, &n_d, &rows_d);
    else
        DiscreteGrid(x2 - x1, y2 - y1, width, &n_d, &rows_d);
    const double points = n_d * rows_d;
    return points <= double(kMaxSamplePoints) ? std::uint64_t(points) : kRefused;
}

// Uses the same conversions, step and method as PrepareSampling, so the count matches the grid
// that would be built.
std::uint64_t ProfileSamplePoints(std::int32_t start_x, std::int32_t start_y, std::int32_t end_x, std::int32_t end_y,
                                  std::uint16_t width) {
    if (width == 0 || start_x == UndefinedInt || start_y == UndefinedInt || end_x == UndefinedInt ||
        end_y == UndefinedInt)
        return 0;
    return SamplePointCount(float(start_x), float(start_y), float(end_x), float(end_y), float(width), 1.0f, false);
}

// Unknown modes from storage become manual, since AutomateMarkers throws on them. Relies on
// kManualMarks and kEdge50To84 being the lowest and highest modes.
std::int32_t SanitizedMarksAutomation(std::int32_t mode) { return mode >= kManualMarks && mode <= kEdge50To84 ? mode : kManualMarks; }

// Rebuilds sample_points from the line and width. On an error the whole profile returns to its
// defaults before the exception goes on, so a refused line is not kept without its points.
void Profile::PrepareSampling() {
    try {
        if (width == 0 || start_x == UndefinedInt || start_y == UndefinedInt || end_x == UndefinedInt ||
            end_y == UndefinedInt) {
            sample_points.resize(0, 0);
            return;
        }
        SampleLine(float(start_x), float(start_y), float(end_x), float(end_y), float(width), 1.0f, false,
                   &sample_points);
    } catch (...) {
        *this = Profile();
        throw;
    }
}

// sample_points is left out because Fetch rebuilds it from the line and width.
void Profile::Store(Registrator& store) const {
    store.StoreInt("profile_start_x", start_x);
    store.StoreInt("profile_start_y", start_y);
    store.StoreInt("profile_end_x", end_x);
    store.StoreInt("profile_end_y", end_y);
    store.StoreInt("profile_width", width);
    store.StoreInt("profile_smooth", smooth);
    store.StoreBool("profile_derivative", derivative);
    store.StoreBool("profile_fourier_magnitude", fourier_magnitude);
    store.StoreBool("profile_bkg_correction", bkg_correction);
    store.StoreBool("profile_integration", integration);
    store.StoreBool("profile_log_y", log_y);
    store.StoreFloat("profile_mark_a", mark_a);
    store.StoreFloat("profile_mark_b", mark_b);
    store.StoreInt("profile_marks_automation", marks_automation);
    store.StoreBool("profile_osd", osd);
}

void Profile::Fetch(Registrator& store) {
    store.FetchInt("profile_start_x", &start_x);
    store.FetchInt("profile_start_y", &start_y);
    store.FetchInt("profile_end_x", &end_x);
    store.FetchInt("profile_end_y", &end_y);
    int value;
    if (store.FetchInt("profile_width", &value)) width = std::uint16_t(std::uint32_t(value));
    // Needs the line and width from above. If it throws, the entries below are not read and the
    // profile stays at its defaults.
    PrepareSampling();
    if (store.FetchInt("profile_smooth", &value)) smooth = std::uint16_t(std::uint32_t(value));
    store.FetchBool("profile_derivative", &derivative);
    store.FetchBool("profile_fourier_magnitude", &fourier_magnitude);
    store.FetchBool("profile_bkg_correction", &bkg_correction);
    store.FetchBool("profile_integration", &integration);
    store.FetchBool("profile_log_y", &log_y);
    store.FetchFloat("profile_mark_a", &mark_a);
    store.FetchFloat("profile_mark_b", &mark_b);
    if (store.FetchInt("profile_marks_automation", &value)) marks_automation = SanitizedMarksAutomation(value);
    store.FetchBool("profile_osd", &osd);
}

// Missing line keys give an unset line and an empty grid. Some keys carry the profile_ prefix and
// others do not, so they must be spelled exactly as here to match existing datasets.
void Profile::Load(InternationalIniFile& ini, const std::string& section) {
    start_x = ini.ReadInteger(section, "start_x", UndefinedInt);
    start_y = ini.ReadInteger(section, "start_y", UndefinedInt);
    end_x = ini.ReadInteger(section, "end_x", UndefinedInt);
    end_y = ini.ReadInteger(section, "end_y", UndefinedInt);
    width = std::uint16_t(std::uint32_t(ini.ReadInteger(section, "width", 1)));
    PrepareSampling();
    smooth = std::uint16_t(std::uint32_t(ini.ReadInteger(section, "smooth", 1)));
    derivative = ini.ReadBool(section, "derivative", false);
    fourier_magnitude = ini.ReadBool(section, "fourier_magnitude", false);
    bkg_correction = ini.ReadBool(section, "profile_bkg_correction", false);
    integration = ini.ReadBool(section, "profile_integration", false);
    log_y = ini.ReadBool(section, "log_y", false);
    mark_a = ini.ReadFiniteFloat(section, "mark_a", -1.0f);
    mark_b = ini.ReadFiniteFloat(section, "mark_b", -1.0f);
    marks_automation = SanitizedMarksAutomation(ini.ReadInteger(section, "profile_marks_automation", 0));
    osd = ini.ReadBool(section, "osd", false);
}

// Gives a distance in pixels, or in millimetres when a pixel size is given, and a frequency
// instead when fourier_magnitude is set. An index outside the samples, or NaN, gives -1.
float Profile::IndexToPosition(float index, float pixel_size_mm) const {
    const std::uint32_t n = sample_points.width;
    if (n == 0 || !(index >= 0) || index > float(n - 1)) return -1.0f;
    const std::int64_t dx = std::llabs(std::int64_t(end_x) - start_x);
    const std::int64_t dy = std::llabs(std::int64_t(end_y) - start_y);
    const float length = std::sqrt(float(double(dx) * double(dx) + double(dy) * double(dy)));
    float spacing = 0;
    // Samples advance one pixel along the longer axis, so dx = 30 and dy = 40 give a spacing of 50
    // / 40 = 1.25, and index 8 lies at 10 pixels. A line without length keeps a spacing of 0 and
    // avoids the division.
    if (length >= 0.5f) spacing = dx > dy ? length / float(dx) : length / float(dy);
    if (pixel_size_mm > 0) spacing *= pixel_size_mm;
    if (!fourier_magnitude) return index * spacing;
    // One sample (or no spacing) has no frequency axis.
    const float span = spacing * float(n - 1);
    if (!(span > 0)) return -1.0f;
    // 41 samples at a spacing of 1.25 pixels span 50, so index 5 is 0.1 cycles per pixel.
    return index / span;
}

// Manual mode returns with the markers untouched; in the other known modes they are replaced, and
// a failed search sets both to -1.
void Profile::AutomateMarkers(const float* values, std::uint32_t count) {
    float a = -1, b = -1;
    bool found = false;
    switch (marks_automation) {
    case kManualMarks:
        return;
    case kOuterDiameter:
        found = FindOuterDiameter(values, count, &a, &b);
        break;
    case kInnerDiameter:
        found = FindInnerDiameter(values, count, &a, &b);
        break;
    case kWallThickness:
        found = FindWallThickness(values, count, &a, &b);
        break;
    case kEdge16To84:
        // The 16 to 84 % levels are extended to the full range at both ends; 50 to 90 marks the
        // crossings themselves, and 50 to 84 extends only the upper end.
        found = FindEdgeLevels(values, count, 0.16, true, &a, 0.84, true, &b);
        break;
    case kEdge50To90:
        found = FindEdgeLevels(values, count, 0.5, false, &a, 0.9, false, &b);
        break;
    case kEdge50To84:
        found = FindEdgeLevels(values, count, 0.5, false, &a, 0.84, true, &b);
        break;
    default:
        throw std::invalid_argument("Invalid argument specified.");
    }
    if (!found) {
        mark_a = mark_b = -1.0f;
    } else if (marks_automation <= kInnerDiameter || a < b) {
        // The diameter finders already return ascending results; the test above relies on their
        // modes being numbered below the others.
        mark_a = a;
        mark_b = b;
    } else {
        // A falling edge, or a wall edge left of its minimum, gives descending results, which are
        // swapped here. A wall minimum at 40 with no edge (-1) ends up as mark_a = -1 and mark_b =
        // 40.
        mark_a = b;
        mark_b = a;
    }
}

}  // namespace measurement
