/*
 * Checks CalibratePixels, which maps raw grey values to target values through reference images,
 * and the small equation solver Solve3x3 behind its curves. One reference gives a plain offset
 * correction; two or more give a line between neighbouring levels or, on request, a parabola
 * through three. ReferenceCalibration does the same pixel by pixel and serves as the yardstick on
 * random images, both for a separate destination and in place. A table of single-pixel cases fixes
 * the arithmetic by hand, and the remaining tests cover refused input, warnings, image attributes,
 * progress and interruption.
 */
#include "calibration/pixel_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "../processing/progress_recorder.h"
#include "calibration_fixtures.h"
#include "foundation/array_stats.h"
#include "foundation/numeric_convert.h"

using namespace calibration_test;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The calibration written out step by step, pixel by pixel, with the float
// delta image, for comparison with the library's.
Image ReferenceCalibration(const Image& src, const std::vector<Image>& refs, const std::vector<float>& T,
                           const Image& refresh, bool adjust_black, bool use_2d_order) {
    Image out = src;
    const std::size_t n = refs.size();
    const std::uint32_t N = src.data.size();
    auto median = [](const Image& im) {
        unsigned short m = 0;
        ArrayMedian(im.data.data(), im.data.size(), &m);
        return m;
    };
    if (n == 1) {
        // The black level is settled in order of rank: adjust_black forces 0, otherwise a target
        // within 0 to 65535 wins, otherwise the median of the refresh image stays, or 0 without
        // one. With target -1 and refresh 320, raw 1500 gives 1500 + 320 - 320 = 1500.
        float B = refresh.empty() ? 0 : median(refresh);
        if (adjust_black)
            B = 0;
        else if (T[0] >= 0 && T[0] <= 65535)
            B = T[0];
        // A refresh image replaces the dark frame altogether here: raw 1500 with target 1000 and
        // refresh 320 gives 2180, whatever the reference holds.
        const Image& dark = refresh.empty() ? refs[0] : refresh;
        for (std::uint32_t p = 0; p < N; ++p) {
            // The sum is formed in double and rounded to float once. The order matters because the
            // results are compared for exact equality.
            const float v = static_cast<float>((double(src.data[p]) + double(B)) - double(dark.data[p]));
            out.data[p] = v < 0 ? 0 : v > 65535 ? 65535 : static_cast<unsigned short>(v);
        }
        return out;
    }
    ip::RasterImage<float> delta;
    delta.resize(src.width, src.height);
    // The drift of the dark frame since the references were taken, per pixel. It shifts all levels
    // alike: dark 100 with refresh 120 moves levels 100 and 1100 to 120 and 1120, so raw 620 lies
    // halfway and gives 500.
    for (std::uint32_t p = 0; p < N; ++p)
        delta.data[p] = refresh.empty() ? 0.0f : float(refresh.data[p]) - float(refs[0].data[p]);
    for (std::uint32_t p = 0; p < N; ++p) {
        const double u = src.data[p];
        const double d = delta.data[p];
        auto r = [&](std::size_t k) { return double(refs[k].data[p]); };
        auto L = [&](std::size_t k) { return r(k) + d; };
        // The line through levels a and b, measured from level from. Levels 10 and 20 with targets
        // 100 and 400 send raw 8 to 100 - 0.2 * 300 = 40, so the line also serves outside its two
        // levels.
        auto segment = [&](std::size_t a, std::size_t b, std::size_t from) {
            const float s = static_cast<float>(r(b) - r(a));
            // Equal or falling levels have no usable slope, so t is 0 and the result is the target
            // of the anchor level. The shift d is missing from s because it cancels between two
            // levels.
            const float t = s > 0 ? static_cast<float>((u - r(from) - d) / s) : 0.0f;
            return (double(T[b]) - double(T[a])) * t + T[from];
        };
        // Fits a * x * x + b * x + c through levels i to i + 2. Levels 10, 20, 40 with targets
        // 100, 400, 1600 give the plain square, so raw 15 becomes 225.
        auto curve = [&](std::size_t i) {
            float rows[3][4];
            for (std::size_t j = 0; j < 3; ++j) {
                const float x = static_cast<float>(L(i + j));
                rows[j][0] = static_cast<float>(double(x) * x);
                rows[j][1] = x;
                rows[j][2] = 1;
                rows[j][3] = T[i + j];
            }
            float a, b, c;
            const float uf = static_cast<float>(u);
            // If the three equations cannot be solved, the raw value passes through unchanged. A
            // first level of 0 does this, as its leading coefficient is zero: raw 10 stays 10.
            if (!Solve3x3(rows[0], rows[1], rows[2], &a, &b, &c)) return double(uf);
            return double(a) * uf * uf + double(b) * uf + c;
        };
        double g;
        // Below the first level the line is used even when curves were asked for, so the parabola
        // is never followed outside its levels at the dark end.
        if (u < L(0)) {
            g = segment(0, 1, 0);
        } else if (use_2d_order && n >= 3) {
            // Looks for the first inner level above the raw value and leaves out the last one. The
            // curve then starts one level earlier: for levels 10, 20, 40, 80 and raw 30, k is 2
            // and the curve runs through 20, 40 and 80.
            std::size_t k = 1;
            while (k <= n - 2 && !(u < L(k))) ++k;
            // Without a match, a value below the last level uses the last three levels, and a
            // value at or above it continues the last line. For levels 10, 20, 40, raw 50 gives
            // 1600 + 0.5 * 1200 = 2200.
            if (k <= n - 2)
                g = curve(k - 1);
            else if (u >= L(n - 1))
                g = segment(n - 2, n - 1, n - 1);
            else
                g = curve(n - 3);
        } else {
            // Takes the first level above the raw value in list order, which matters when noisy
            // levels fall or cross. A raw value equal to a level belongs to the segment above it:
            // with both levels at 500, raw 500 finds none and gets the last target.
            std::size_t k = 1;
            while (k <= n - 1 && !(u < L(k))) ++k;
            g = k <= n - 1 ? segment(k - 1, k, k - 1) : segment(n - 2, n - 1, n - 1);
        }
        // Subtracted before the clamp, so a result below the first target ends at 0. Targets 100
        // and 1100 with raw 600 give 600 - 100 = 500.
        if (adjust_black) g = g - T[0];
        const float gs = static_cast<float>(g);
        // gs != gs is true only for NaN, which must become 0 before the cast. The cast cuts off
        // the fraction, so 1033.3 is stored as 1033.
        out.data[p] = (gs < 0 || gs != gs) ? 0 : gs > 65535 ? 65535 : static_cast<unsigned short>(gs);
    }
    return out;
}

// One row of the table below: the levels and targets at a single pixel, the switches, the raw
// value and the grey value it must become.
struct PixelCase {
    const char* what;
    std::vector<int> levels;  // the references at the pixel
    std::vector<float> targets;
    int refresh;  // -1: no refresh image
    bool adjust_black, use_2d_order;
    int raw;
    int expected;
};

TEST(CalibratePixels, WorkedPixelValues) {
    const PixelCase cases[] = {
        {"offset", {300}, {1000}, -1, false, false, 1500, 2200},
        {"offset adjust black", {300}, {1000}, -1, true, false, 1500, 1200},
        {"offset adjust black below dark", {300}, {1000}, -1, true, false, 100, 0},
        {"offset above range", {0}, {65000}, -1, false, false, 1000, 65535},
        {"offset refresh as dark", {300}, {1000}, 320, false, false, 1500, 2180},
        {"offset refresh median as black", {300}, {-1}, 320, false, false, 1500, 1500},
        {"offset no target no refresh", {300}, {-1}, -1, false, false, 1500, 1200},
        {"two refs inside", {100, 1100}, {0, 1000}, -1, false, false, 600, 500},
        {"two refs below clamped", {100, 1100}, {0, 1000}, -1, false, false, 50, 0},
        {"two refs beyond", {100, 1100}, {0, 1000}, -1, false, false, 2100, 2000},
        {"two refs at first", {100, 1100}, {0, 1000}, -1, false, false, 100, 0},
        {"two refs at last", {100, 1100}, {0, 1000}, -1, false, false, 1100, 1000},
        {"two refs refresh delta", {100, 1100}, {0, 1000}, 120, false, false, 620, 500},
        {"two refs adjust black", {100, 1100}, {100, 1100}, -1, true, false, 600, 500},
        {"two refs ignore 2d", {100, 1100}, {0, 1000}, -1, false, true, 600, 500},
        {"equal refs below", {500, 500}, {200, 1000}, -1, false, false, 400, 200},
        {"equal refs at", {500, 500}, {200, 1000}, -1, false, false, 500, 1000},
        {"equal refs above", {500, 500}, {200, 1000}, -1, false, false, 600, 1000},
        {"NaN target", {100, 1100}, {0, kNaN}, -1, false, false, 600, 0},
        {"three refs linear", {10, 20, 40}, {100, 400, 1600}, -1, false, false, 30, 1000},
        {"2d first curve", {10, 20, 40}, {100, 400, 1600}, -1, false, true, 15, 225},
        {"2d last curve", {10, 20, 40}, {100, 400, 1600}, -1, false, true, 30, 900},
        {"2d beyond", {10, 20, 40}, {100, 400, 1600}, -1, false, true, 50, 2200},
        {"2d below", {10, 20, 40}, {100, 400, 1600}, -1, false, true, 8, 40},
        {"2d four levels", {10, 20, 40, 80}, {100, 400, 1600, 3200}, -1, false, true, 30, 1033},
        {"2d zero first level keeps raw", {0, 20, 40}, {100, 400, 1600}, -1, false, true, 10, 10},
        {"2d with refresh", {10, 20, 40}, {100, 400, 1600}, 15, false, true, 20, 225},
    };
    for (const PixelCase& c : cases) {
        std::vector<Image> refs;
        // Images of one pixel make every level exact, and the median of the refresh image is
        // simply its value.
        for (int level : c.levels) refs.push_back(Filled(1, 1, static_cast<unsigned short>(level)));
        // An image without pixels stands for no refresh, the same convention ReferenceCalibration
        // tests with empty().
        const Image refresh = c.refresh < 0 ? Image() : Filled(1, 1, static_cast<unsigned short>(c.refresh));
        const Image src = Filled(1, 1, static_cast<unsigned short>(c.raw));
        Image dst;
        EXPECT_TRUE(CalibratePixels(src, refs, c.targets, refresh, c.adjust_black, c.use_2d_order, &dst, nullptr,
                                    nullptr))
            << c.what;
        ASSERT_EQ(dst.data.size(), 1u);
        EXPECT_EQ(dst.data[0], c.expected) << c.what;
    }
}

TEST(CalibratePixels, AgreesWithThePixelByPixelSteps) {
    std::mt19937 rng(11);
    struct Shape {
        std::uint32_t w, h;
    } shapes[] = {{1, 1}, {37, 23}, {5, 300}};
    for (const Shape& s : shapes)
        for (std::size_t n : {1, 2, 3, 5, 40})  // 40: more rows than the kernel holds without allocating
            for (int flags = 0; flags < 8; ++flags) {
                // The three low bits of flags run through every combination of the options.
                const bool adjust = flags & 1, second = flags & 2, with_refresh = flags & 4;
                std::vector<Image> refs;
                std::vector<float> T;
                for (std::size_t k = 0; k < n; ++k) {
                    // Overlapping noisy levels, so that falling, equal and crossing levels occur.
                    refs.push_back(Noisy(s.w, s.h, 100 + 900 * int(k), 700, rng));
                    // The added quarter per level gives fractional targets such as 3000.75, so the
                    // comparison also covers rounding and truncation and not just whole numbers.
                    T.push_back(float(1000 * k) + 0.25f * float(k));
                }
                if (n == 1) T[0] = (flags & 8) ? -1.0f : 150.0f;
                const Image refresh = with_refresh ? Noisy(s.w, s.h, 130, 60, rng) : Image();
                // Raw values run from 0, where the clamp collects the negative draws, up to 4500.
                // With few references they fall below the first level and beyond the last as well
                // as between them.
                const Image src = Noisy(s.w, s.h, 2000, 2500, rng);
                const Image expected = ReferenceCalibration(src, refs, T, refresh, adjust, second);
                Image dst;
                ASSERT_TRUE(CalibratePixels(src, refs, T, refresh, adjust, second, &dst, nullptr, nullptr));
                EXPECT_TRUE(std::equal(dst.data.begin(), dst.data.end(), expected.data.begin()))
                    << s.w << "x" << s.h << " n " << n << " flags " << flags;
                ProgressRecorder rec;
                // Source and destination are the same image here, so a pixel must not be read
                // again after its result has been written. The sink is passed too and must not
                // change the values.
                Image in_place = src;
                ASSERT_TRUE(CalibratePixels(in_place, refs, T, refresh, adjust, second, &in_place, &rec, nullptr));
                EXPECT_TRUE(std::equal(in_place.data.begin(), in_place.data.end(), expected.data.begin()))
                    << "in place " << s.w << "x" << s.h << " n " << n << " flags " << flags;
            }
}

TEST(CalibratePixels, BlocksOfRowsOverALargeImage) {
    // Above 2^22 pixels: more than one block of rows with a sink.
    const std::uint32_t W = 2100, H = 2100;
    std::mt19937 rng(3);
    std::vector<Image> refs{Noisy(W, H, 200, 50, rng), Noisy(W, H, 9000, 500, rng), Noisy(W, H, 20000, 800, rng)};
    const std::vector<float> T{0, 10000, 30000};
    const Image src = Noisy(W, H, 12000, 12000, rng);
    const Image expected = ReferenceCalibration(src, refs, T, Image(), false, true);
    // The result must not depend on whether a sink is present, since that changes how the rows are
    // split up.
    for (bool with_sink : {false, true}) {
        ProgressRecorder rec;
        Image dst;
        ASSERT_TRUE(CalibratePixels(src, refs, T, Image(), false, true, &dst, with_sink ? &rec : nullptr, nullptr));
        EXPECT_TRUE(std::equal(dst.data.begin(), dst.data.end(), expected.data.begin())) << with_sink;
    }
}

TEST(CalibratePixels, RefusalsLeaveTheDestinationUntouched) {
    const Image src = Filled(4, 3, 100);
    // 4 x 3 and 3 x 4 hold the same 12 pixels, so the dimensions themselves have to be compared.
    const Image right = Filled(4, 3, 10), wrong = Filled(3, 4, 10);
    struct Case {
        const char* what;
        std::vector<Image> refs;
        std::vector<float> targets;
        Image refresh;
        const char* text;
    } cases[] = {
        {"no reference", {}, {}, Image(), "No sufficient reference images provided\n(at least dark frame image is necessary)"},
        {"reference size", {right, wrong}, {0, 1}, Image(),
         "At least one of reference images has dimensions different than the source image"},
        {"refresh size", {right, right}, {0, 1}, wrong,
         "Dark frame refresh image has dimensions different than the source image"},
        {"fewer targets", {right, right}, {0}, Image(),
         "Number of target grey values differs from the number of reference images."},
        {"no target", {right}, {}, Image(),
         "Number of target grey values differs from the number of reference images."},
    };
    for (const Case& c : cases) {
        // Size, value and pixel size all differ from what a successful run would leave, so any
        // early write to the destination shows up below.
        Image dst = Filled(2, 2, 77);
        dst.pixel_size_x = 5;
        try {
            CalibratePixels(src, c.refs, c.targets, c.refresh, false, false, &dst, nullptr, nullptr);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.text) << c.what;
        }
        EXPECT_EQ(dst.width, 2u) << c.what;
        EXPECT_EQ(dst.data[3], 77) << c.what;
        EXPECT_EQ(dst.pixel_size_x, 5) << c.what;
    }
    // A null destination returns false without an exception, although the rest of the input is
    // valid.
    EXPECT_FALSE(CalibratePixels(src, {right}, {0}, Image(), false, false, nullptr, nullptr, nullptr));
    Image emptied = Filled(2, 2, 1);  // an image without pixels calibrates to one without pixels
    EXPECT_TRUE(CalibratePixels(Image(), {Image(), Image()}, {0, 1}, Image(), false, false, &emptied, nullptr, nullptr));
    EXPECT_TRUE(emptied.empty());
}

TEST(CalibratePixels, SurplusTargetsAreWarnedAboutAndIgnored) {
    RecordingMessages messages;
    const Image src = Filled(2, 2, 600);
    Image dst;
    // The third target has no reference and must not shift the others: raw 600 between 100 and
    // 1100 still gives 500. Asking for curves changes nothing with two references.
    EXPECT_TRUE(CalibratePixels(src, {Filled(2, 2, 100), Filled(2, 2, 1100)}, {0, 1000, 5}, Image(), false, true,
                                &dst, nullptr, &messages));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0],
              (RecordingMessages::Message{'W', "Number of target grey values differs from the number of reference images."}));
    EXPECT_EQ(dst.data[0], 500);
}

TEST(CalibratePixels, RefreshLevelFarFromTheDarkFrameIsWarnedAbout) {
    struct Case {
        int dark, refresh;
        bool warned;
    } cases[] = {{1000, 1600, false}, {1000, 1700, true}, {1600, 1000, false}, {1700, 1000, true}, {0, 0, false}};
    for (const Case& c : cases)
        for (std::size_t n : {1, 2}) {
            RecordingMessages messages;
            std::vector<Image> refs{Filled(3, 3, static_cast<unsigned short>(c.dark)), Filled(3, 3, 5000)};
            // Cutting the list to one reference sends the same levels through the offset
            // correction as well, so the warning is checked on both routes.
            refs.resize(n);
            Image dst;
            std::vector<float> T{0, 4000};
            T.resize(n);
            CalibratePixels(Filled(3, 3, 2000), refs, T, Filled(3, 3, static_cast<unsigned short>(c.refresh)),
                            false, false, &dst, nullptr, &messages);
            ASSERT_EQ(messages.messages.size(), c.warned ? 1u : 0u) << c.dark << " " << c.refresh;
            if (c.warned) {
                EXPECT_EQ(messages.messages[0].text,
                          "Middle level of the first reference image and the dark frame refresh level differ by more "
                          "than 50%.  Calibration will proceed now, however, you may want to consider full "
                          "recalibration next time.");
            }
        }
}

TEST(CalibratePixels, SeparateDestinationDropsPixelSizesAndRecordsInPlaceKeepsThem) {
    Image src = Filled(3, 2, 500);
    src.pixel_size_x = 50;
    src.pixel_size_y = 60;
    src.metadata.push_back({0, "k", 1, "v"});
    Image dst;
    // A record of the destination's own, to show that it is cleared and not merely left without
    // the source's records.
    dst.metadata.push_back({0, "old", 1, "x"});
    ASSERT_TRUE(CalibratePixels(src, {Filled(3, 2, 100)}, {0}, Image(), false, false, &dst, nullptr, nullptr));
    EXPECT_EQ(dst.width, 3u);
    EXPECT_EQ(dst.height, 2u);
    EXPECT_EQ(dst.pixel_size_x, 0);
    EXPECT_TRUE(dst.metadata.empty());
    EXPECT_EQ(dst.data[5], 400);
    // Same input as before, but written over the source. The grey values match the separate run,
    // while pixel size and metadata survive.
    ASSERT_TRUE(CalibratePixels(src, {Filled(3, 2, 100)}, {0}, Image(), false, false, &src, nullptr, nullptr));
    EXPECT_EQ(src.pixel_size_y, 60);
    EXPECT_EQ(src.metadata.size(), 1u);
    EXPECT_EQ(src.data[5], 400);
}

TEST(CalibratePixels, ReportsEveryRowAndRestartsOnce) {
    struct Case {
        std::size_t n;
        const char* line2;
    } cases[] = {{1, "with a single reference image (offset correction)"}, {3, "(adjusting grey values)"}};
    for (const Case& c : cases) {
        ProgressRecorder rec;
        // The references are identical and the targets all zero, because this test looks at the
        // reports and not at the grey values.
        std::vector<Image> refs(c.n, Filled(5, 4, 100));
        Image dst;
        ASSERT_TRUE(CalibratePixels(Filled(5, 4, 300), refs, std::vector<float>(c.n, 0), Image(), false, false, &dst,
                                    &rec, nullptr));
        ASSERT_EQ(rec.events.size(), 5u);
        for (unsigned y = 0; y < 4; ++y) {
            EXPECT_EQ(rec.reports[y].line1, "Calibrating 5 x 4 image");
            EXPECT_EQ(rec.reports[y].line2, c.line2);
            // Progress is counted in pixels after each finished row: 5, 10, 15 and 20 of 20.
            EXPECT_EQ(rec.reports[y].done, (y + 1) * 5);
            EXPECT_EQ(rec.reports[y].total, 20u);
        }
        EXPECT_EQ(rec.events[4].kind, ProgressRecorder::Kind::restart);
    }
}

TEST(CalibratePixels, InterruptionLeavesLaterRowsAsTheyWere) {
    // Rows of 300, each row's dark frame 100: a calibrated row reads 200.
    const std::uint32_t W = 3000, H = 700;  // several blocks of rows
    for (std::size_t n : {1, 2})
        for (bool in_place : {true, false}) {
            const Image src = Filled(W, H, 300);
            std::vector<Image> refs{Filled(W, H, 100), Filled(W, H, 1100)};
            refs.resize(n);
            const std::vector<float> T{0, 1000};
            // The limit counts from 0, so report 400 follows row 400. That row is already
            // calibrated, and rows 400 and 401 below lie on either side of the stop.
            ProgressRecorder rec(400);  // the 401st row report stops it
            Image work = src, dst;
            Image* out = in_place ? &work : &dst;
            const bool result = CalibratePixels(work, refs, std::vector<float>(T.begin(), T.begin() + n), Image(),
                                                false, false, out, &rec, nullptr);
            // A stop is answered differently by the two routes: the offset correction still
            // returns true and restarts the sink, while the correction with several references
            // returns false and does not.
            EXPECT_EQ(result, n == 1) << n;
            EXPECT_EQ(rec.reports.size(), 401u);
            EXPECT_EQ(rec.Count(ProgressRecorder::Kind::restart), n == 1 ? 1u : 0u);
            for (std::uint32_t y : {0u, 400u, 401u, H - 1}) {
                // Rows never reached hold the source's 300 even in a separate destination, so the
                // destination must have received the source values for them.
                const unsigned short want = y <= 400 ? 200 : 300;
                EXPECT_EQ(out->at(0, y), want) << n << in_place << " row " << y;
                EXPECT_EQ(out->at(W - 1, y), want) << n << in_place << " row " << y;
            }
        }
}

// Each row holds three coefficients and the right-hand side. Rows are not exchanged: the
// zero-first-pivot system has a solution in another order, yet is reported as unsolved. In the
// zero-second-pivot case, row two minus twice row one leaves 0, 0, -5. In the zero-third-pivot
// case, the last row is the sum of the others and nothing remains.
TEST(Solve3x3, EliminatesInRowOrder) {
    struct Case {
        const char* what;
        float r[3][4];
        bool solved;
        float x, y, z;
    } cases[] = {
        {"unique", {{2, 1, 1, 7}, {1, 3, 2, 13}, {1, 1, 4, 15}}, true, 1, 2, 3},
        {"curve x squared", {{100, 10, 1, 100}, {400, 20, 1, 400}, {1600, 40, 1, 1600}}, true, 1, 0, 0},
        {"zero first pivot", {{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}}, false, 0, 0, 0},
        {"NaN first pivot", {{kNaN, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}}, false, 0, 0, 0},
        {"zero second pivot", {{1, 2, 3, 1}, {2, 4, 1, 1}, {1, 1, 1, 1}}, false, 0, 0, 0},
        {"zero third pivot", {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 2, 5}}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // -9 occurs in none of the solutions, so finding it afterwards proves that a failed call
        // wrote no output.
        float x = -9, y = -9, z = -9;
        EXPECT_EQ(Solve3x3(c.r[0], c.r[1], c.r[2], &x, &y, &z), c.solved) << c.what;
        if (c.solved) {
            EXPECT_NEAR(x, c.x, 1e-5) << c.what;
            EXPECT_NEAR(y, c.y, 1e-4) << c.what;
            EXPECT_NEAR(z, c.z, 1e-3) << c.what;
        } else {
            EXPECT_EQ(x, -9) << c.what;
            EXPECT_EQ(y, -9) << c.what;
            EXPECT_EQ(z, -9) << c.what;
        }
    }
}

}  // namespace
