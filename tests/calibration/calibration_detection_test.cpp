/*
 * Tests DetectBadPixelsByCalibration, which calibrates each detection exposure with the reference
 * images and gives code 2 to pixels that deviate from their 9 x 9 median by more than a relative
 * threshold. Its maps are compared with a plain per-pixel selection, with a running median over
 * the whole image, and with values worked by hand. Many cases run with and without a progress
 * sink, because the size limits differ between the two. Inputs come from seeded generators, and
 * the replacement of marked pixels draws from a separate generator that must be set alike before
 * two runs are compared.
 */
#include "calibration/calibration_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "../processing/progress_recorder.h"
#include "calibration/pixel_calibration.h"
#include "calibration_fixtures.h"
#include "processing/random15.h"
#include "processing/running_median.h"

using namespace calibration_test;

namespace {

using Map = BadPixelMap;

// The detection with one 81-value selection per pixel, as plainly as it goes.
void ReferenceDetection(const std::vector<Image>& refs, const std::vector<float>& T, const Image& refresh,
                        bool second, const std::vector<Image>& dets, float threshold, Map& map) {
    const int W = int(dets[0].width), H = int(dets[0].height);
    // Codes survive only in a map of matching size; otherwise the detection starts from an
    // all-zero map.
    if (int(map.width) != W || int(map.height) != H) {
        map.resize(W, H);
        for (auto& c : map.data) c = 0;
    }
    // Hits add up over all exposures and are not cleared between them.
    std::vector<int> hits(std::size_t(W) * H, 0);
    // Reflects about the edge pixel without repeating it: for n = 9, index -1 gives 1 and index 9
    // gives 7. One reflection is enough only while the reach of 4 stays inside the image, so each
    // side needs at least 5 pixels.
    auto mirror = [](int i, int n) { return i < 0 ? -i : i >= n ? 2 * (n - 1) - i : i; };
    for (const Image& det : dets) {
        Image cal;
        CalibratePixels(det, refs, T, refresh, false, second, &cal, nullptr, nullptr);
        // The map already holds the finds of earlier exposures, so those pixels are replaced
        // before the medians of this one are formed. With no marked pixel the step is skipped.
        if (std::any_of(map.data.begin(), map.data.end(), [](unsigned char c) { return c != 0; }))
            CorrectBadPixels(cal, map, 7, nullptr, nullptr);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::vector<unsigned short> w;
                for (int j = -4; j <= 4; ++j)
                    for (int i = -4; i <= 4; ++i) w.push_back(cal.at(mirror(x + i, W), mirror(y + j, H)));
                // With 81 values, index 40 has 40 values on either side and is the exact median; a
                // full sort is not needed.
                std::nth_element(w.begin(), w.begin() + 40, w.end());
                const float v = cal.at(x, y), m = w[40];
                // A median of 0 cannot be divided by, so any value other than 0 counts as a hit
                // there. A NaN threshold makes the comparison false, and a negative one marks
                // every pixel whose median is not 0.
                const bool hit = m == 0 ? v != 0 : std::fabs(v - m) / m > threshold;
                hits[std::size_t(y) * W + x] += hit;
            }
        // Raises codes 0 and 1 to 2 and leaves 3 as it is, so a pixel marked 3 beforehand keeps
        // that code even when it is hit.
        for (std::size_t p = 0; p < hits.size(); ++p)
            if (hits[p] && map.data[p] < 2) map.data[p] = 2;
    }
}

// The entries of refs and T belong together by index, so a reference added later needs its target
// as well.
struct DetectorSet {
    std::vector<Image> refs;
    std::vector<float> T;
    std::vector<Image> dets;
};

// A dark frame near 100, a gain reference near 1100 (targets 0, 1000) and
// detection exposures near 600 with scattered outliers: with a noise of 1 a
// smooth exposure with few outliers, with 4 one whose noise reaches the
// threshold of 0.01.
DetectorSet Detector(std::uint32_t W, std::uint32_t H, std::size_t n_dets, std::mt19937& rng, int noise = 4) {
    DetectorSet s;
    const bool quiet = noise <= 1;
    // A braced list is evaluated from left to right, so the two images take their numbers from the
    // generator in a fixed order.
    s.refs = {Noisy(W, H, 100, quiet ? 0 : 3, rng), Noisy(W, H, 1100, quiet ? 1 : 10, rng)};
    s.T = {0, 1000};
    // The added 1 guarantees an outlier in small images: 23 x 17 gives 391 / 40 + 1 = 10, and a
    // quiet 64 x 50 gives 3200 / 2000 + 1 = 2. Positions may repeat, so this is an upper limit.
    const std::uint32_t outliers = W * H / (quiet ? 2000 : 40) + 1;
    for (std::size_t k = 0; k < n_dets; ++k) {
        s.dets.push_back(Noisy(W, H, 600, noise, rng));
        for (std::uint32_t i = 0; i < outliers; ++i)
            s.dets.back().data[rng() % s.dets.back().data.size()] = static_cast<unsigned short>(rng() % 1400);
    }
    return s;
}

TEST(DetectBadPixelsByCalibration, AgreesWithThePerPixelSelection) {
    struct Case {
        std::uint32_t w, h;
        std::size_t dets;
        bool sink, second, prefilled;
        float threshold;
        int noise;
    } cases[] = {
        {9, 9, 1, false, false, false, 0.01f, 4},   {23, 17, 2, true, false, true, 0.01f, 4},
        {30, 12, 3, false, true, true, 0.02f, 4},    {8, 20, 2, true, false, false, 0.01f, 4},  // selection with a sink
        {40, 5, 1, true, true, false, 0.005f, 4},    {16, 16, 2, true, false, true, 0.0f, 4},
        {64, 50, 2, true, false, true, 0.01f, 1},    {64, 50, 2, false, true, false, 0.01f, 1},
        {33, 40, 1, false, false, false, -1.0f, 1},  {33, 40, 1, true, false, true, NAN, 1},
    };
    std::mt19937 rng(12);
    for (const Case& c : cases) {
        DetectorSet s = Detector(c.w, c.h, c.dets, rng, c.noise);
        if (c.second) {
            // Continues the line of the other two references: 2100 less the dark level of 100
            // matches the target 2000.
            s.refs.push_back(Noisy(c.w, c.h, 2100, 10, rng));
            s.T.push_back(2000);
        }
        Map map;
        map.resize(c.w, c.h);
        // About one pixel in twelve gets a random code from 0 to 3, so codes that must be
        // replaced, raised or kept all occur. The generator is used only for prefilled cases.
        for (auto& code : map.data) code = c.prefilled && rng() % 12 == 0 ? static_cast<unsigned char>(rng() % 4) : 0;
        // Copied before either run, since both change their map in place.
        Map expected = map;
        // The replacement draws noise from the program's generator: both runs start it alike.
        SetRandom15State(1);
        ReferenceDetection(s.refs, s.T, Image(), c.second, s.dets, c.threshold, expected);
        SetRandom15State(1);
        ProgressRecorder rec;
        ASSERT_TRUE(DetectBadPixelsByCalibration(s.refs, s.T, Image(), c.second, s.dets, c.threshold, &map,
                                                 c.sink ? &rec : nullptr, nullptr));
        // False only for NaN, whose case can find nothing. For the others the count makes sure
        // that the comparison below is not between two maps without finds.
        if (c.threshold == c.threshold) {
            EXPECT_GT(std::count(map.data.begin(), map.data.end(), 2), 0);
        }
        EXPECT_TRUE(std::equal(map.data.begin(), map.data.end(), expected.data.begin()))
            << c.w << "x" << c.h << " sink " << c.sink;
    }
}

TEST(DetectBadPixelsByCalibration, BandsOfRowsGiveTheWholeImageMedians) {
    // One detection image (nothing to replace): the hits against the landed
    // running median of the whole calibrated image, over one band and over two (of 2^21 pixels).
    const struct {
        // A band holds 2^21 = 2097152 pixels: 600 x 1000 = 600000 fits into one, while 2048 x 1100
        // = 2252800 needs a second, whose first rows need medians reaching across the seam.
        int noise;
        std::uint32_t w, h;  // one band, two bands
    } cases[] = {{1, 600, 1000}, {4, 2048, 1100}};
    for (const auto& c : cases) {
        const int noise = c.noise;
        std::mt19937 rng(4);
        const DetectorSet s = Detector(c.w, c.h, 1, rng, noise);
        Image calibrated, medians;
        // With an empty map and a single exposure no pixel is replaced, so the plain calibrated
        // image is what the detection compares.
        CalibratePixels(s.dets[0], s.refs, s.T, Image(), false, false, &calibrated, nullptr, nullptr);
        RunningMedianFilterAuto(calibrated, 9, 9, &medians, nullptr);
        Map expected;
        expected.resize(c.w, c.h);
        for (std::size_t p = 0; p < expected.data.size(); ++p) {
            const float v = calibrated.data[p], m = medians.data[p];
            // The same rule as in ReferenceDetection, including the case of a zero median.
            expected.data[p] = (m == 0 ? v != 0 : std::fabs(v - m) / m > 0.01f) ? 2 : 0;
        }
        ProgressRecorder rec;
        Map map;
        ASSERT_TRUE(DetectBadPixelsByCalibration(s.refs, s.T, Image(), false, s.dets, 0.01f, &map, &rec, nullptr));
        // Detector places up to 301 outliers in the quiet image and up to 56321 in the noisy one;
        // the limits lie below that because outliers may coincide or fall close to the median.
        EXPECT_GT(std::count(map.data.begin(), map.data.end(), 2), noise == 1 ? 250 : 5000);
        EXPECT_TRUE(std::equal(map.data.begin(), map.data.end(), expected.data.begin())) << noise;
        // One report per row and a closing one, also when the image is worked in two bands.
        EXPECT_EQ(rec.events.size(), c.h + 1u);
    }
}

TEST(DetectBadPixelsByCalibration, WorkedDeviations) {
    // Dark frame 100 and gain reference 1100 for targets 0 and 1000: a raw
    // value v calibrates to v - 100; the surrounding calibrates to 100.
    struct Case {
        // The surrounding value is the median, as one odd pixel among 81 cannot move it. Raw 201
        // gives |101 - 100| / 100 = 0.01, which is not above the threshold; 202 gives 0.02 and is
        // a hit; 190 gives 0.1 against 0.05. A surrounding of 100 calibrates to 0, where a raw 150
        // is a hit without any division.
        const char* what;
        int surround, odd;  // raw values
        int code_before;
        float threshold;
        int code_after;
    } cases[] = {
        {"flat", 200, 200, 0, 0.01f, 0},
        {"exactly the threshold", 200, 201, 0, 0.01f, 0},
        {"above the threshold", 200, 202, 0, 0.01f, 2},
        {"below by more", 200, 190, 0, 0.05f, 2},
        {"gain code kept", 200, 300, 3, 0.01f, 3},
        {"zero median, value", 100, 150, 0, 0.01f, 2},
        {"zero median, zero", 100, 100, 0, 0.01f, 0},
        {"NaN threshold", 200, 300, 0, NAN, 0},
    };
    for (const Case& c : cases) {
        const std::vector<Image> refs{Filled(15, 15, 100), Filled(15, 15, 1100)};
        Image det = Filled(15, 15, static_cast<unsigned short>(c.surround));
        det.at(7, 7) = static_cast<unsigned short>(c.odd);
        Map map;
        map.resize(15, 15);
        std::fill(map.data.begin(), map.data.end(), 0);
        map.at(7, 7) = static_cast<unsigned char>(c.code_before);
        // The marked pixel is replaced from its neighbours first, unless its code is 0.
        const bool replaced = c.code_before != 0;
        ASSERT_TRUE(DetectBadPixelsByCalibration(refs, {0, 1000}, Image(), false, {det}, c.threshold, &map, nullptr,
                                                 nullptr))
            << c.what;
        EXPECT_EQ(map.at(7, 7), replaced ? c.code_before : c.code_after) << c.what;
        // Takes the centre out of the count if it is 0, leaving the 15 * 15 - 1 = 224 other
        // pixels, which must all be unmarked.
        EXPECT_EQ(std::count(map.data.begin(), map.data.end(), 0) - (map.at(7, 7) == 0), 224) << c.what;
    }
}

// The pixel at (3, 3) calibrates to 300 against 200 in the first exposure and gets code 2. In the
// second it is replaced first, while (10, 10) with 290 against 200 is new. Exactly two marks show
// that neither the repeated find nor the replacement marks anything else.
TEST(DetectBadPixelsByCalibration, PixelFoundTwiceAndEarlierFindsReplaced) {
    const std::vector<Image> refs{Filled(15, 15, 100), Filled(15, 15, 1100)};
    Image first = Filled(15, 15, 300), second = Filled(15, 15, 300);
    first.at(3, 3) = 400;
    second.at(3, 3) = 400;
    second.at(10, 10) = 390;
    // Left without a size: the detection has to give it that of the exposures.
    Map map;
    ASSERT_TRUE(DetectBadPixelsByCalibration(refs, {0, 1000}, Image(), false, {first, second}, 0.01f, &map, nullptr,
                                             nullptr));
    EXPECT_EQ(map.at(3, 3), 2);
    EXPECT_EQ(map.at(10, 10), 2);
    EXPECT_EQ(std::count(map.data.begin(), map.data.end(), 2), 2);
}

TEST(DetectBadPixelsByCalibration, RefusalsAndSizes) {
    const Image ref = Filled(12, 12, 100);
    const std::vector<Image> dets{Filled(12, 12, 300)};
    struct Case {
        const char* what;
        std::vector<Image> refs;
        std::vector<float> targets;
        const char* text;
    } cases[] = {
        {"no reference", {}, {}, "No sufficient reference images provided\n(at least dark frame image is necessary)"},
        {"target count", {ref}, {0, 1}, "Number of target grey values differs from the number of reference images."},
        {"reference size", {Filled(12, 11, 100)}, {0},
         "At least one of reference images has dimensions different than the source image"},
    };
    for (const Case& c : cases) {
        // Two known codes in a map of another size than the exposures, so that any resizing or
        // clearing before a refusal would show.
        Map map = FromValues<unsigned char>(2, 1, {1, 3});
        try {
            DetectBadPixelsByCalibration(c.refs, c.targets, Image(), false, dets, 0.01f, &map, nullptr, nullptr);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.text) << c.what;
        }
        // The first two refusals must come before the map is touched. For a wrong reference size
        // the state of the map is left open.
        if (std::string(c.what) != "reference size") {
            EXPECT_EQ(map.width, 2u) << c.what;
            EXPECT_EQ(map.data[1], 3) << c.what;
        }
    }
    Map map = FromValues<unsigned char>(2, 1, {1, 3});
    // Without exposures the result is false, not an exception, and the map keeps its size.
    EXPECT_FALSE(DetectBadPixelsByCalibration({ref}, {0}, Image(), false, {}, 0.01f, &map, nullptr, nullptr));
    EXPECT_EQ(map.width, 2u);
    // A null map likewise gives false.
    EXPECT_FALSE(DetectBadPixelsByCalibration({ref}, {0}, Image(), false, dets, 0.01f, nullptr, nullptr, nullptr));

    // Too small for the window: without a sink below 9, with one below 5.
    struct Small {
        // The limit of 5 with a sink is the smallest side on which a reach of 4 can be mirrored;
        // without a sink the whole window of 9 must fit into the image.
        std::uint32_t w, h;
        bool sink;
        const char* text;  // null: works
    } smalls[] = {{8, 20, false, "Median window is larger as the image itself."},
                  {20, 8, false, "Median window is larger as the image itself."},
                  {4, 20, true, "Requested border size is bigger then the image."},
                  {5, 5, true, nullptr},
                  {9, 9, false, nullptr}};
    for (const Small& s : smalls) {
        ProgressRecorder rec;
        Map m;
        const std::vector<Image> r{Filled(s.w, s.h, 100)};
        try {
            EXPECT_TRUE(DetectBadPixelsByCalibration(r, {0}, Image(), false, {Filled(s.w, s.h, 300)}, 0.01f, &m,
                                                     s.sink ? &rec : nullptr, nullptr));
            // Reached only when nothing was thrown, so the case must be one that expects no text.
            EXPECT_EQ(s.text, nullptr) << s.w << "x" << s.h;
            EXPECT_EQ(m.width, s.w);
        } catch (const std::invalid_argument& e) {
            // Ends the test on an unexpected exception, before the null text would be compared as
            // a string.
            ASSERT_NE(s.text, nullptr) << s.w << "x" << s.h;
            EXPECT_STREQ(e.what(), s.text);
        }
    }
}

TEST(DetectBadPixelsByCalibration, MapOfAnotherSizeStartsEmpty) {
    const std::vector<Image> refs{Filled(12, 10, 100)};
    Map map = FromValues<unsigned char>(3, 3, {3, 3, 3, 3, 3, 3, 3, 3, 3});
    // Set to a value other than 0 to show that the new size also resets the pixel size.
    map.pixel_size_y = 4;
    ASSERT_TRUE(DetectBadPixelsByCalibration(refs, {0}, Image(), false, {Filled(12, 10, 300)}, 0.01f, &map, nullptr,
                                             nullptr));
    EXPECT_EQ(map.width, 12u);
    EXPECT_EQ(map.height, 10u);
    EXPECT_EQ(map.pixel_size_y, 0);
    // Flat images have no deviations, so all 12 * 10 = 120 codes must be 0, and any old 3 carried
    // over would be seen.
    EXPECT_EQ(std::count(map.data.begin(), map.data.end(), 0), 120);
}

TEST(DetectBadPixelsByCalibration, ReportsRowsWithTheirWeights) {
    using K = ProgressRecorder::Kind;
    for (bool second : {false, true}) {
        std::mt19937 rng(2);
        DetectorSet s = Detector(14, 11, 2, rng);
        // Added in both rounds, so the number of references is 3 and only the order of the
        // calibration changes the weight.
        s.refs.push_back(Noisy(14, 11, 2100, 5, rng));
        s.T.push_back(2000);
        ProgressRecorder rec;
        Map map;
        ASSERT_TRUE(DetectBadPixelsByCalibration(s.refs, s.T, Image(), second, s.dets, 0.01f, &map, &rec, nullptr));
        // The weight of one row: per pixel, each reference costs 1, or 5 for the second order, and
        // the median window 81. That is 14 * (3 + 81) = 1176 or 14 * (15 + 81) = 1344.
        const double row = 14.0 * (3 * (second ? 5 : 1) + 81);
        // Two exposures of 11 rows each, then the closing restart.
        ASSERT_EQ(rec.events.size(), 2 * 11 + 1u);
        for (std::size_t i = 0; i < 22; ++i) {
            EXPECT_EQ(rec.events[i].kind, K::percent);
            EXPECT_EQ(rec.events[i].line1, "Calibrating 14 x 11 image");
            EXPECT_EQ(rec.events[i].line2, "(detecting bad pixels per calibration)");
            // The work done runs on over both exposures instead of starting again, and reaches the
            // total at the 22nd report.
            EXPECT_EQ(rec.events[i].done, float(row * double(i + 1)));
            EXPECT_EQ(rec.events[i].total, float(row * 22));
        }
        EXPECT_EQ(rec.events.back().kind, K::restart);
    }
}

TEST(DetectBadPixelsByCalibration, InterruptionInTheSecondImageKeepsTheFirstImagesCodes) {
    const std::vector<Image> refs{Filled(15, 15, 100), Filled(15, 15, 1100)};
    Image first = Filled(15, 15, 300), second = Filled(15, 15, 300);
    first.at(3, 3) = 400;
    second.at(10, 1) = 400;  // in a row the second image reaches before the stop
    ProgressRecorder rec;
    // The first exposure takes 15 reports, so the stop comes at the fourth row of the second,
    // after row 1 with its outlier.
    rec.stop_at_report = 15 + 4;
    Map map;
    EXPECT_FALSE(DetectBadPixelsByCalibration(refs, {0, 1000}, Image(), false, {first, second}, 0.01f, &map, &rec,
                                              nullptr));
    EXPECT_EQ(map.at(3, 3), 2);
    // The outlier at (10, 1) calibrates to 300 against 200 and would be a hit, yet it has no code:
    // the finds of an exposure enter the map only once all its rows are done.
    EXPECT_EQ(map.at(10, 1), 0);
    // An interrupted run ends without the closing restart that a complete one sends.
    EXPECT_EQ(rec.Count(ProgressRecorder::Kind::restart), 0u);
}

}  // namespace
