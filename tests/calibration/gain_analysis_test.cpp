/*
 * Checks DetectBadPixelsByGain against a plainly written reference and against small images with
 * known outcomes. Detector and Targets build a matching stack of reference images and target grey
 * values; ReferenceDetection and the library then work on separate copies of the same starting
 * map, and the resulting codes are compared pixel by pixel. The detection has a global stage
 * steered by the first threshold and a local stage steered by the second, which zero switches off.
 * Further tests cover refused input, codes already present in the map, progress reports and
 * interruption.
 */
#include "calibration/gain_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "../processing/progress_recorder.h"
#include "calibration_fixtures.h"
#include "foundation/array_stats.h"

using namespace calibration_test;

namespace {

using Map = BadPixelMap;

// Two equal or falling targets give no usable divisor, so a rise in grey value then counts as
// FLT_MAX and anything else as 0. A NaN difference of targets takes the same route, because dt > 0
// is false for it.
float Quotient(int du, double dt) { return dt > 0 ? float(du / dt) : du > 0 ? FLT_MAX : 0.0f; }

// The detection written out step by step, with a 441-value selection per pixel.
void ReferenceDetection(const std::vector<Image>& R, const std::vector<float>& T, float t1, float t2, Map& map) {
    const std::size_t n = R.size();
    const int W = int(R[0].width), H = int(R[0].height);
    // A map that already has the right size keeps its codes, and the stages below only write 3
    // into it. Any other size starts again from zeros.
    if (int(map.width) != W || int(map.height) != H) {
        map.resize(W, H);
        for (auto& c : map.data) c = 0;
    }
    std::vector<float> gain(std::size_t(W) * H), nl(gain.size());
    for (std::size_t p = 0; p < gain.size(); ++p) {
        // The gain spans the first and the last reference only. A dip in between does not show
        // here, which is why the spread of the step gains is kept beside it in nl.
        gain[p] = Quotient(int(R[n - 1].data[p]) - int(R[0].data[p]), double(T[n - 1]) - double(T[0]));
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const float q = Quotient(int(R[k + 1].data[p]) - int(R[k].data[p]), double(T[k + 1]) - double(T[k]));
            lo = std::min(lo, q);
            hi = std::max(hi, q);
        }
        // Two references give a single step, so there is no spread to measure and the nonlinearity
        // test can never fail.
        nl[p] = n == 2 ? 0.0f : hi - lo;
    }
    float mean, sigma;
    ArrayMean(gain.data(), gain.size(), &mean);
    ArrayStdDev(gain.data(), gain.size(), mean, &sigma);
    // Both tests share one limit, t1 times the standard deviation of the gain. They are written as
    // a negated <= so that a NaN on either side marks the pixel instead of letting it pass.
    for (std::size_t p = 0; p < gain.size(); ++p)
        if (!(std::fabs(double(gain[p]) - mean) <= double(t1) * sigma && nl[p] <= double(t1) * sigma))
            map.data[p] = 3;
    // Zero, a negative value and NaN all end the detection after the global stage.
    if (!(t2 > 0)) return;
    // Reflects an index at the border without repeating the edge pixel: for size 25, -1 becomes 1
    // and 25 becomes 23. One reflection is enough only while size is at least 11, since the window
    // reaches 10 pixels out.
    auto mirror = [](int i, int size) { return i < 0 ? -i : i >= size ? 2 * (size - 1) - i : i; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // A pixel marked before is not tested again, but its gain still enters the windows of
            // its neighbours, because those are filled from gain without a look at the map.
            if (map.at(x, y) == 3) continue;
            std::vector<float> window;
            for (int j = -10; j <= 10; ++j)
                for (int i = -10; i <= 10; ++i)
                    window.push_back(gain[std::size_t(mirror(y + j, H)) * W + mirror(x + i, W)]);
            // The window holds 21 * 21 = 441 values, so index 220 is the median, with 220 values
            // on either side.
            std::nth_element(window.begin(), window.begin() + 220, window.end());
            // The distance to the local median is still measured in the sigma of the whole image,
            // so one noisy region does not loosen its own limit.
            if (!(std::fabs(double(gain[std::size_t(y) * W + x]) - window[220]) <= double(t2) * sigma))
                map.at(x, y) = 3;
        }
}

// A detector with a gain spread, noise, a few dead, hot and falling pixels.
std::vector<Image> Detector(std::uint32_t W, std::uint32_t H, std::size_t n, std::mt19937& rng) {
    // The gain varies by about 5 percent from pixel to pixel. The noise is scaled by 20 below, so
    // it amounts to about 20 grey values.
    std::normal_distribution<float> spread(1.0f, 0.05f), noise(0.0f, 1.0f);
    std::vector<float> g(std::size_t(W) * H);
    for (auto& v : g) v = spread(rng);
    std::vector<Image> refs(n);
    for (std::size_t k = 0; k < n; ++k) {
        refs[k].resize(W, H);
        for (std::size_t p = 0; p < g.size(); ++p)
            refs[k].data[p] = static_cast<unsigned short>(
                std::clamp(100.0f + 4000.0f * float(k) * g[p] + 20 * noise(rng), 0.0f, 65535.0f));
    }
    // Of the six picks the first two stay at 500, the next two start at 60000 and lose 100 per
    // reference, and the last two are altered below. Picks may coincide, so six is an upper bound.
    for (int i = 0; i < 6; ++i) {
        const std::size_t p = rng() % g.size();
        for (std::size_t k = 0; k < n; ++k)
            refs[k].data[p] = i < 2 ? 500 : i < 4 ? static_cast<unsigned short>(60000 - 100 * k) : refs[k].data[p];
        // Swapping the second and last reference makes the pixel rise and then fall: with three
        // references and gain 1, about 100, 8100, 4100. With two references the swap would merely
        // turn the sign of the gain, so it is left out.
        if (i >= 4 && n > 2) std::swap(refs[1].data[p], refs[n - 1].data[p]);
    }
    return refs;
}

// The same levels Detector uses for a pixel of gain 1, so that ordinary pixels come out with a
// gain near 1.
std::vector<float> Targets(std::size_t n) {
    std::vector<float> t;
    for (std::size_t k = 0; k < n; ++k) t.push_back(100.0f + 4000.0f * float(k));
    return t;
}

TEST(DetectBadPixelsByGain, AgreesWithTheStepByStepDetection) {
    struct Case {
        std::uint32_t w, h;
        std::size_t n;
        float t1, t2;
        bool prefilled;
    } cases[] = {
        {30, 25, 2, 3, 1, false}, {30, 25, 3, 3, 1, true}, {21, 21, 4, 2, 0.5f, true}, {40, 22, 5, 3, 0, false},
        {30, 12, 3, 3, 1, true},  // lower than the window: the per-pixel selection
        {11, 16, 2, 2, 0.3f, false}, {64, 48, 3, 1, 0.3f, true},
    };
    std::mt19937 rng(17);
    for (const Case& c : cases) {
        const std::vector<Image> refs = Detector(c.w, c.h, c.n, rng);
        Map map;
        map.resize(c.w, c.h);
        // About one pixel in eight draws a code from 0 to 4, so the comparison also covers codes
        // that were there before, including a 3 that the local stage skips.
        for (auto& code : map.data) code = c.prefilled ? static_cast<unsigned char>(rng() % 8 == 0 ? rng() % 5 : 0) : 0;
        // Copied before either detection runs, because both change their map in place.
        Map expected = map;
        ReferenceDetection(refs, Targets(c.n), c.t1, c.t2, expected);
        ASSERT_TRUE(DetectBadPixelsByGain(refs, Targets(c.n), c.t1, c.t2, &map, nullptr));
        // Starts from zeros and passes 0 as second threshold, so every 3 counted in it comes from
        // the global stage and not from the prefilled codes.
        Map global_only = map;
        for (auto& code : global_only.data) code = 0;
        ReferenceDetection(refs, Targets(c.n), c.t1, 0, global_only);
        // The cases are chosen so that each stage marks pixels of its own.
        EXPECT_TRUE(std::count(global_only.data.begin(), global_only.data.end(), 3) > 0);
        if (c.t2 > 0) {
            EXPECT_GT(std::count(map.data.begin(), map.data.end(), 3),
                      std::count(global_only.data.begin(), global_only.data.end(), 3))
                << c.w << "x" << c.h << " n " << c.n;
        }
        EXPECT_TRUE(std::equal(map.data.begin(), map.data.end(), expected.data.begin()))
            << c.w << "x" << c.h << " n " << c.n;
    }
}

TEST(DetectBadPixelsByGain, DifferencesOverTheWhole16BitRange) {
    std::mt19937 rng(8);
    // Differences from -65535 to 65535 but fewer than 65536 distinct ones: ranked
    // onto 16 bits. Then 66000 distinct differences: medians of the clamped halves.
    Image distinct0, distinct1;
    distinct0.resize(264, 250);
    distinct1.resize(264, 250);
    std::vector<int> d(66000);
    // The product reaches 65999 * 65535, about 4.3 billion, which a 32-bit int cannot hold. The
    // first value is -65535 and the last is 131068 - 65535 + 1 = 65534.
    for (int i = 0; i < 66000; ++i) d[i] = int(std::int64_t(i) * 65535 / 33000) - 65535 + (i % 2);
    std::shuffle(d.begin(), d.end(), rng);
    // Each signed difference is split over two unsigned images with one side at zero: -300 becomes
    // 300 in the first and 0 in the second, so second minus first gives -300 again.
    for (int i = 0; i < 66000; ++i) {
        distinct0.data[i] = static_cast<unsigned short>(d[i] < 0 ? -d[i] : 0);
        distinct1.data[i] = static_cast<unsigned short>(d[i] < 0 ? 0 : d[i]);
    }
    // Base 32768 with spread 32767 draws from 1 to 65535, so the clamp in Noisy never acts and the
    // values stay evenly spread.
    const std::vector<std::vector<Image>> sets{
        {Noisy(256, 256, 32768, 32767, rng), Noisy(256, 256, 32768, 32767, rng)}, {distinct0, distinct1}};
    const std::vector<float> T{0, 1000};
    for (const auto& refs : sets) {
        Map map, expected;
        ReferenceDetection(refs, T, 1.5f, 0.2f, expected);
        ASSERT_TRUE(DetectBadPixelsByGain(refs, T, 1.5f, 0.2f, &map, nullptr));
        EXPECT_TRUE(std::equal(map.data.begin(), map.data.end(), expected.data.begin())) << refs[0].width;
    }
}

TEST(DetectBadPixelsByGain, GlobalTestOnWorkedPixels) {
    // 25 x 25, two or three references; every pixel gains 1 per target step except the one at (12, 12).
    struct Case {
        const char* what;
        std::vector<int> odd;  // the odd pixel's values
        bool marked;
    } cases[] = {
        {"dead pixel", {500, 500, 500}, true},
        {"falling in the middle", {100, 3100, 2100}, true},
        {"alike", {100, 2100, 4100}, false},
        {"two references alike", {100, 4100}, false},
        {"two references dead", {500, 500}, true},
    };
    // With the dead pixel the gains are 0 against about 1 for the other 624. That one outlier
    // makes sigma about 1/25 = 0.04, so the limit is about 0.12 and the distance of 1 lies far
    // beyond it. The pixel falling in the middle has an overall gain of 0.5, and its step gains of
    // 1.5 and -0.5 are 2 apart.
    for (const Case& c : cases) {
        const std::size_t n = c.odd.size();
        std::vector<Image> refs;
        std::mt19937 rng(1);
        for (std::size_t k = 0; k < n; ++k) {
            // Three references give levels 100, 2100 and 4100, two give 100 and 4100. The targets
            // below are the same levels without the offset of 100, which cancels in the
            // differences.
            refs.push_back(Noisy(25, 25, 100 + int(4000 * k / (n - 1)), 2, rng));
            refs[k].at(12, 12) = static_cast<unsigned short>(c.odd[k]);
        }
        std::vector<float> T;
        for (std::size_t k = 0; k < n; ++k) T.push_back(float(4000 * k / (n - 1)));
        Map map;
        ASSERT_TRUE(DetectBadPixelsByGain(refs, T, 3, 0, &map, nullptr)) << c.what;
        EXPECT_EQ(map.at(12, 12), c.marked ? 3 : 0) << c.what;
        EXPECT_EQ(map.at(3, 3), 0) << c.what;
    }
}

// Each refusal must come before the first write to the map. The map therefore starts at a size and
// with codes that no successful run on 12 x 12 references would leave.
TEST(DetectBadPixelsByGain, RefusalsLeaveTheMapUntouched) {
    const Image a = Filled(12, 12, 100), b = Filled(12, 12, 1000), small = Filled(12, 11, 1000);
    struct Case {
        const char* what;
        std::vector<Image> refs;
        std::vector<float> targets;
        const char* text;
    } cases[] = {
        {"none", {}, {}, "At least two reference images are neccessary for the bad pixel detection,\nbut only one was provided."},
        {"one", {a}, {0}, "At least two reference images are neccessary for the bad pixel detection,\nbut only one was provided."},
        {"count", {a, b}, {0}, "Number of target grey values differs from the number of reference images."},
        {"size", {a, b, small}, {0, 1, 2}, "At least one of reference images has dimensions different than the source image"},
        {"last not above first", {a, b, b}, {100, 500, 100},
         "The target grey value of the last reference image must be higher than that of the dark frame for the bad "
         "pixel detection."},
        {"NaN last", {a, b}, {100, NAN},
         "The target grey value of the last reference image must be higher than that of the dark frame for the bad "
         "pixel detection."},
    };
    for (const Case& c : cases) {
        Map map = FromValues<unsigned char>(2, 1, {1, 2});
        try {
            // The call is expected to throw, so the next line is reached only if the input was
            // wrongly accepted.
            DetectBadPixelsByGain(c.refs, c.targets, 3, 1, &map, nullptr);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.text) << c.what;
        }
        EXPECT_EQ(map.width, 2u) << c.what;
        EXPECT_EQ(map.data[1], 2) << c.what;
    }
    // A null map is answered with false, not with an exception, even though the references and
    // targets are valid.
    EXPECT_FALSE(DetectBadPixelsByGain({a, b}, {0, 1}, 3, 1, nullptr, nullptr));
    ProgressRecorder rec;  // references without pixels: no statistics
    Map empty;
    EXPECT_FALSE(DetectBadPixelsByGain({Image(), Image()}, {0, 1}, 3, 1, &empty, &rec));
    EXPECT_TRUE(rec.events.empty());
}

// Ten columns are one fewer than in the 11 x 16 case above, which still gets through the local
// stage. The error comes only after the global stage has written its codes, unlike the refusals
// that leave the map as it was.
TEST(DetectBadPixelsByGain, ImageTooSmallForTheBorderKeepsTheGlobalCodes) {
    std::vector<Image> refs{Filled(10, 30, 100), Filled(10, 30, 1100)};
    refs[1].at(4, 4) = 100;  // dead
    // Adds 0, 1 or 2 along a wrapped diagonal. Row 4 hits the dead pixel and lifts it to 101, a
    // gain of 0.001 against about 1 elsewhere, so it is still marked.
    for (std::uint32_t y = 0; y < 30; ++y) refs[1].at(y % 10, y) += static_cast<unsigned short>(y % 3);
    Map map;
    try {
        DetectBadPixelsByGain(refs, {0, 1000}, 3, 1, &map, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Requested border size is bigger then the image.");
    }
    EXPECT_EQ(map.at(4, 4), 3);
    Map without_local;
    EXPECT_TRUE(DetectBadPixelsByGain(refs, {0, 1000}, 3, 0, &without_local, nullptr));
    EXPECT_EQ(without_local.at(4, 4), 3);
}

TEST(DetectBadPixelsByGain, MapOfAnotherSizeStartsOverAndCodesOnlyRise) {
    std::mt19937 rng(3);
    std::vector<Image> refs{Noisy(24, 24, 100, 2, rng), Noisy(24, 24, 4100, 2, rng)};
    refs[1].at(5, 5) = 100;
    // Both the size and the codes differ from what the run needs. A leftover 4, pixel size or
    // metadata record would show that the old map was reused.
    Map other = FromValues<unsigned char>(3, 2, {4, 4, 4, 4, 4, 4});
    other.pixel_size_x = 7;
    other.metadata.push_back({});
    ASSERT_TRUE(DetectBadPixelsByGain(refs, {0, 4000}, 3, 0, &other, nullptr));
    EXPECT_EQ(other.width, 24u);
    EXPECT_EQ(other.pixel_size_x, 0);
    EXPECT_TRUE(other.metadata.empty());
    for (std::uint32_t p = 0; p < other.data.size(); ++p) EXPECT_EQ(other.data[p], p == 5 * 24 + 5 ? 3 : 0) << p;

    Map same;
    same.resize(24, 24);
    for (auto& c : same.data) c = 0;
    // The codes 1, 2 and 4 sit on pixels that pass the test and must keep them. The 2 at (5, 5)
    // sits on the dead pixel and has to rise to 3.
    same.at(1, 1) = 1;
    same.at(2, 2) = 2;
    same.at(3, 3) = 4;
    same.at(5, 5) = 2;
    ASSERT_TRUE(DetectBadPixelsByGain(refs, {0, 4000}, 3, 0, &same, nullptr));
    EXPECT_EQ(same.at(1, 1), 1);
    EXPECT_EQ(same.at(2, 2), 2);
    EXPECT_EQ(same.at(3, 3), 4);
    EXPECT_EQ(same.at(5, 5), 3);
}

TEST(DetectBadPixelsByGain, ReportsWithWeightsReachingTheTotal) {
    using K = ProgressRecorder::Kind;
    std::mt19937 rng(5);
    const std::uint32_t W = 23, H = 22;
    for (std::size_t n : {2, 4})
        for (float t2 : {0.0f, 1.0f}) {
            const std::vector<Image> refs = Detector(W, H, n, rng);
            ProgressRecorder rec;
            Map map;
            ASSERT_TRUE(DetectBadPixelsByGain(refs, Targets(n), 3, t2, &map, &rec));
            const double L = t2 > 0 ? 1764.0 * W : 0;
            // For n = 2 without the local stage this is 22 * 138 for the gain rows, 1518 for the
            // statistics and 22 * 23 for the global test, 5060 together.
            const double total = H * (W * (2.0 * n + 2) + L + W) + 3.0 * W * H;
            // One report per row of the gain pass, a single one for the statistics, one per row of
            // the global test and, with a second threshold, one per row of the local test: 45 or
            // 67 for 22 rows. The restart event comes on top.
            const std::size_t reports = H + 1 + H + (t2 > 0 ? H : 0);
            ASSERT_EQ(rec.events.size(), reports + 1);
            double done = 0;
            for (std::size_t i = 0; i < reports; ++i) {
                const auto& e = rec.events[i];
                EXPECT_EQ(e.kind, K::percent);
                EXPECT_EQ(e.line1, "Calibrating 23 x 22 image");
                EXPECT_EQ(e.line2, "(detecting bad pixels per gain analysis)");
                // The index selects the stage: below 22 the gain rows, 22 the statistics, 23 to 44
                // the global test, and from 45 the local test.
                done += i < H ? W * (2.0 * n + 2) : i == H ? 3.0 * W * H : i < 2 * H + 1 ? W : L;
                EXPECT_EQ(e.done, float(done)) << i;
                EXPECT_EQ(e.total, float(total));
            }
            EXPECT_EQ(rec.events[reports - 1].done, rec.events[reports - 1].total);
            EXPECT_EQ(rec.events.back().kind, K::restart);
        }
}

TEST(DetectBadPixelsByGain, InterruptionKeepsTheCodesOfTestedRows) {
    const std::uint32_t W = 30, H = 30;
    std::vector<Image> refs{Filled(W, H, 100), Filled(W, H, 4100)};
    // The 30 dead pixels among 900 make sigma about 0.18, so the limit is 0.54 while a dead pixel
    // lies 0.97 from the mean. Each row thus shows by its own mark whether it was tested.
    for (std::uint32_t y = 0; y < H; ++y) refs[1].at(y, y) = 100;  // a dead pixel on every row
    for (std::uint32_t x = 0; x < W; ++x) refs[1].at(x, 0) += static_cast<unsigned short>(x % 2);
    ProgressRecorder rec;
    // Counted from 0, reports 0 to 29 belong to the gain rows and 30 to the statistics, so 35 is
    // global row 4. That row is tested before it is reported, hence marks in rows 0 to 4.
    rec.stop_at_report = H + 1 + 4;  // the fifth row of the global test
    Map map;
    EXPECT_FALSE(DetectBadPixelsByGain(refs, {0, 4000}, 3, 1, &map, &rec));
    for (std::uint32_t y = 0; y < H; ++y) EXPECT_EQ(map.at(y, y), y < 5 ? 3 : 0) << y;
    EXPECT_EQ(rec.Count(ProgressRecorder::Kind::restart), 0u);
}

}  // namespace
