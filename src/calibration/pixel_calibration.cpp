/*
 * Converts raw pixels to calibrated grey values, pixel by pixel. CalibratePixels checks the inputs
 * before it touches the destination, then chooses a mapping: one reference gives a plain dark
 * subtraction, several give an interpolation between the pixel's own reference levels. Both
 * mappings offer the same Row method, which RunMapping calls from several threads, so Row must not
 * change shared state. A refresh image stands in for the dark reference in the first case and
 * shifts all reference levels in the second.
 */
#include "calibration/pixel_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "calibration/calibration_support.h"
#include "calibration/reference_grey_values.h"
#include "foundation/numeric_convert.h"
#include "processing/row_parallel.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

// "Stored" quantities are rounded to float where they are named; the rest is
// carried in double.
inline float Stored(double v) { return static_cast<float>(v); }

inline unsigned short ToPixel(float g) { return ubrix::SaturateCast<unsigned short>(g); }

// The per-pixel mapping with several references. Levels are compared through
// w = u - d (u the raw value, d the refresh delta), which is exact in integers:
// u < r_k + d exactly when w < r_k.
class LevelMapping {
public:
    // The images are held by reference and must outlive the mapping. Targets are copied up to the
    // reference count, so there must be at least that many; a curve needs three references, and
    // with two the request for one falls back to straight segments.
    LevelMapping(const std::vector<Image>& references, const std::vector<float>& targets, const Image& refresh,
                 bool adjust_black, bool use_2d_order)
        : refs_(references),
          refresh_(refresh),
          n_(references.size()),
          adjust_black_(adjust_black),
          second_order_(use_2d_order && references.size() >= 3),
          t_(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(references.size())) {}

    // Calibrates columns [x0, x1) of row y into out (out[x] for column x).
    void Row(const unsigned short* src, std::uint32_t y, std::uint32_t x0, std::uint32_t x1,
             unsigned short* out) const {
        const calibration_detail::ReferenceRows reference_rows(refs_, y);
        const unsigned short* const* rows = reference_rows.data();
        const unsigned short* f = refresh_.empty() ? nullptr : refresh_.row(y);
        for (std::uint32_t x = x0; x < x1; ++x) {
            const int u = src[x];
            // The refresh tells how far this pixel's dark level has moved. With 100 in the first
            // reference and 110 in the refresh, d is 10, and a raw 510 is compared with the
            // references as 500.
            const int d = f ? int(f[x]) - int(rows[0][x]) : 0;
            out[x] = ToPixel(Stored(Finish(Value(rows, x, u, d))));
        }
    }

private:
    // Subtracting the first target places the first reference's level at grey value 0.
    double Finish(double g) const { return adjust_black_ ? g - double(t_[0]) : g; }

    // Along segment lo..lo+1, measured from reference `from` (lo or lo + 1).
    double Segment(const unsigned short* const* rows, std::uint32_t x, int w, std::size_t lo, std::size_t from) const {
        // For levels 100 and 1100 with targets 50 and 2050, w = 600 gives t = 0.5 and the result
        // 1050. Values outside the segment extrapolate: w = 1600 measured from the upper reference
        // gives 0.5 * 2000 + 2050 = 3050. A step that does not rise has no slope to use, so t
        // stays 0 and the result is the target of `from`.
        const float s = Stored(double(rows[lo + 1][x]) - double(rows[lo][x]));
        const float t = s > 0 ? Stored(double(w - int(rows[from][x])) / double(s)) : 0.0f;
        return (double(t_[lo + 1]) - double(t_[lo])) * double(t) + double(t_[from]);
    }

    // Fits g = a * L * L + b * L + c through references i to i + 2, where L is the reference level
    // shifted by d. Because the levels carry the shift here, the polynomial is evaluated at the
    // raw u and not at w.
    double Curve(const unsigned short* const* rows, std::uint32_t x, int u, int d, std::size_t i) const {
        float eq[3][4];
        for (std::size_t j = 0; j < 3; ++j) {
            const float level = Stored(double(rows[i + j][x]) + double(d));
            eq[j][0] = Stored(double(level) * double(level));
            eq[j][1] = level;
            eq[j][2] = 1.0f;
            eq[j][3] = t_[i + j];
        }
        float a, b, c;
        const double uf = static_cast<float>(u);
        // Two equal levels among the three leave the system without a usable pivot; the raw value
        // is then passed on in place of a fitted one.
        if (!Solve3x3(eq[0], eq[1], eq[2], &a, &b, &c)) return uf;
        return double(a) * uf * uf + double(b) * uf + double(c);
    }

    // Needs at least two references, since both ends of the range extrapolate along a segment;
    // CalibratePixels sends a single reference elsewhere. The references are searched in list
    // order and the first level above w decides.
    double Value(const unsigned short* const* rows, std::uint32_t x, int u, int d) const {
        const std::size_t n = n_;
        const int w = u - d;
        // Below the first reference the first segment is extended downwards, in second-order mode
        // too.
        if (w < int(rows[0][x])) return Segment(rows, x, w, 0, 0);
        if (second_order_) {
            // The curve starts one reference below the interval's upper end. With four references,
            // w between levels 1 and 2 stops at k = 2 and uses references 1, 2 and 3.
            for (std::size_t k = 1; k + 1 < n; ++k)
                if (w < int(rows[k][x])) return Curve(rows, x, u, d, k - 1);
            // At or above the last level the curve is given up for a straight extension, measured
            // from the last reference.
            if (w >= int(rows[n - 1][x])) return Segment(rows, x, w, n - 2, n - 1);
            // The last interval has no further reference above it, so it shares the curve of the
            // interval before: with four references this is again 1, 2 and 3.
            return Curve(rows, x, u, d, n - 3);
        }
        for (std::size_t k = 1; k < n; ++k)
            if (w < int(rows[k][x])) return Segment(rows, x, w, k - 1, k - 1);
        return Segment(rows, x, w, n - 2, n - 1);
    }

    const std::vector<Image>& refs_;
    const Image& refresh_;
    std::size_t n_;
    bool adjust_black_;
    bool second_order_;
    std::vector<float> t_;
};

// v = (u + B) - dark, stored, clamped and truncated.
class OffsetCorrection {
public:
    OffsetCorrection(const Image& dark, float black) : dark_(dark), black_(black) {}

    void Row(const unsigned short* src, std::uint32_t y, std::uint32_t x0, std::uint32_t x1,
             unsigned short* out) const {
        const unsigned short* dk = dark_.row(y);
        // The sum is formed in double so that a negative intermediate result survives until the
        // final conversion. A raw 1200 with black 100 and dark 150 gives 1150.
        const double b = black_;
        for (std::uint32_t x = x0; x < x1; ++x) out[x] = ToPixel(Stored(double(src[x]) + b - double(dk[x])));
    }

private:
    const Image& dark_;
    float black_;
};

// Runs `mapping` over every row. Without a sink the rows are split over
// threads straight into the destination. With one, blocks of rows are
// computed on threads into a scratch block and handed over row by row on the
// calling thread, one report each, so a stop leaves every later row as it was.
// Returns false when a report stopped it; rows not reached then hold the
// source values.
template <class Mapping>
bool RunMapping(const Mapping& mapping, const Image& source, Image& destination, ubrix::ProgressInterface* progress,
                const std::string& line1, const char* line2) {
    const std::uint32_t W = source.width, H = source.height;
    if (W == 0 || H == 0) return true;
    const unsigned threads = processing_detail::ProcessingThreads();
    // Decides what a stop must do: in place, the rows not reached already hold the source values,
    // otherwise they have to be copied.
    const bool in_place = &source == &destination;
    if (!progress) {
        processing_detail::RunRowBands(H, threads, [&](std::uint32_t y0, std::uint32_t y1) {
            // Each row is computed from the same row of the source, so bands do not depend on each
            // other even when source and destination are one image.
            for (std::uint32_t y = y0; y < y1; ++y) mapping.Row(source.row(y), y, 0, W, destination.row(y));
        });
        return true;
    }
    const std::uint32_t block_rows =
        std::clamp<std::uint32_t>(static_cast<std::uint32_t>((std::uint64_t(1) << 22) / W), threads, H);
    ubrix::vector<unsigned short> scratch;
    scratch.resize_elements(std::uint64_t(block_rows) * W);
    const std::uint64_t total = std::uint64_t(W) * H;
    for (std::uint32_t b0 = 0; b0 < H; b0 += block_rows) {
        const std::uint32_t rows = std::min(block_rows, H - b0);
        processing_detail::RunRowBands(rows, threads, [&](std::uint32_t r0, std::uint32_t r1) {
            for (std::uint32_t r = r0; r < r1; ++r)
                mapping.Row(source.row(b0 + r), b0 + r, 0, W, scratch.data() + std::size_t(r) * W);
        });
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint32_t y = b0 + r;
            std::memcpy(destination.row(y), scratch.data() + std::size_t(r) * W, std::size_t(W) * sizeof(unsigned short));
            // The row just copied counts as done, so the last report shows the full total. A stop
            // at that report still returns false, although no rows remain.
            if (!calibration_detail::ReportPixels64(progress, line1.c_str(), line2, std::uint64_t(y + 1) * W, total)) {
                if (!in_place)
                    for (std::uint32_t z = y + 1; z < H; ++z)
                        std::memcpy(destination.row(z), source.row(z), std::size_t(W) * sizeof(unsigned short));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Throws on the first mismatch found. An empty refresh is valid and means that none is used; an
// empty reference list is refused before anything reads its first image.
void CheckCalibrationImages(const ip::RasterImage<unsigned short>& source,
                            const std::vector<ip::RasterImage<unsigned short>>& references,
                            const ip::RasterImage<unsigned short>& refresh) {
    if (references.empty())
        throw std::invalid_argument("No sufficient reference images provided\n(at least dark frame image is necessary)");
    for (const Image& r : references)
        if (r.width != source.width || r.height != source.height)
            throw std::invalid_argument(
                "At least one of reference images has dimensions different than the source image");
    if (!refresh.empty() && (refresh.width != source.width || refresh.height != source.height))
        throw std::invalid_argument("Dark frame refresh image has dimensions different than the source image");
}

bool CalibratePixels(const ip::RasterImage<unsigned short>& source,
                     const std::vector<ip::RasterImage<unsigned short>>& references,
                     const std::vector<float>& targets, const ip::RasterImage<unsigned short>& refresh,
                     bool adjust_black, bool use_2d_order, ip::RasterImage<unsigned short>* destination,
                     ubrix::ProgressInterface* progress, ubrix::MessagingInterface* messages) {
    if (!destination) return false;
    // Runs before the destination is resized, so refused input leaves it unchanged.
    CheckCalibrationImages(source, references, refresh);
    static const char* const kTargetCount = "Number of target grey values differs from the number of reference images.";
    // Too few targets would leave references without a grey value to map onto.
    if (targets.size() < references.size()) throw std::invalid_argument(kTargetCount);
    // Surplus targets are ignored: with three references and four targets the fourth is never
    // read.
    if (targets.size() > references.size() && messages) messages->Warning(kTargetCount);

    if (destination != &source) destination->resize(source.width, source.height);
    const std::string line1 = calibration_detail::CalibratingLine(source.width, source.height);

    // Stays 0 without a refresh, and serves below as the fallback black level for a single
    // reference.
    unsigned short m2 = 0;
    if (!refresh.empty()) {
        const int m1 = calibration_detail::ImageMedian(references[0]);
        m2 = calibration_detail::ImageMedian(refresh);
        // A quarter of the sum is half of the mean of both medians. Medians 100 and 170 differ by
        // 70, above 270 / 4 = 67, and warn; 100 and 160 differ by 60, below 65, and do not. The
        // check only warns and changes no pixel.
        if (std::abs(m1 - int(m2)) > (m1 + int(m2)) / 4 && messages)
            messages->Warning(
                "Middle level of the first reference image and the dark frame refresh level differ by more than "
                "50%.  Calibration will proceed now, however, you may want to consider full recalibration next "
                "time.");
    }

    if (references.size() == 1) {
        // Black level added back after the subtraction: 0 when black is adjusted, else the target
        // if it is usable, else the refresh median, so that the dark level keeps a grey value
        // above 0 where one is known.
        float black = m2;
        if (adjust_black)
            black = 0;
        else if (IsUsableTargetGreyValue(targets[0]))
            black = targets[0];
        // The refresh replaces the reference as the image to subtract. Both are bound by
        // reference, without a copy.
        const OffsetCorrection mapping(refresh.empty() ? references[0] : refresh, black);
        RunMapping(mapping, source, *destination, progress, line1,
                   "with a single reference image (offset correction)");
        if (progress) progress->Restart();
        return true;
    }

    const LevelMapping mapping(references, targets, refresh, adjust_black, use_2d_order);
    if (!RunMapping(mapping, source, *destination, progress, line1, "(adjusting grey values)")) return false;
    if (progress) progress->Restart();
    return true;
}

// Gaussian elimination with the right-hand side in the fourth column. Rows are not exchanged, so a
// zero first coefficient in row1 is refused even where another order would work. The outputs are
// written only on success. For rows (1, 1, 1, 3), (4, 2, 1, 7) and (9, 3, 1, 13), the second row
// reduces to -2, -3, -5 and the third to -6, -8, -14; with f = 3 the last pivot and its right side
// are both 1, so z, y and x all become 1.
bool Solve3x3(const float row1[4], const float row2[4], const float row3[4], float* x, float* y, float* z) {
    // A NaN pivot fails the test as a zero one does.
    auto usable = [](float pivot) { return pivot == pivot && pivot != 0.0f; };
    if (!usable(row1[0])) return false;
    const double f2 = double(row2[0]) / double(row1[0]);
    const float a22 = Stored(double(row2[1]) - double(row1[1]) * f2);
    const float a23 = Stored(double(row2[2]) - double(row1[2]) * f2);
    const float b2 = Stored(double(row2[3]) - double(row1[3]) * f2);
    const double f3 = double(row3[0]) / double(row1[0]);
    const float a32 = Stored(double(row3[1]) - double(row1[1]) * f3);
    const float a33 = Stored(double(row3[2]) - double(row1[2]) * f3);
    const float b3 = Stored(double(row3[3]) - double(row1[3]) * f3);
    // Must come before the division by a22 that forms the next factor.
    if (!usable(a22)) return false;
    const double f = double(a32) / double(a22);
    const float a33b = Stored(double(a33) - double(a23) * f);
    const float b3b = Stored(double(b3) - double(b2) * f);
    if (!usable(a33b)) return false;
    // Back substitution: z has to be known before y, and both before x.
    const float zz = Stored(double(b3b) / double(a33b));
    const float yy = Stored((double(b2) - double(a23) * double(zz)) / double(a22));
    const float xx = Stored((double(row1[3]) - double(row1[2]) * double(zz) - double(row1[1]) * double(yy)) /
                            double(row1[0]));
    *x = xx;
    *y = yy;
    *z = zz;
    return true;
}
