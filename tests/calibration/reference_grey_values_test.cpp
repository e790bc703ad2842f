/*
 * Checks how EstimateReferenceGreyValues fills a list of target grey values from the reference
 * images at the same indices. A target within 0 to 65535 is kept; anything else, NaN included, is
 * replaced by the median of its image. The list is also brought to the length of the image list.
 * An optional recorder receives the progress reports and can stop the run, which turns the result
 * to false; nullptr runs without reports.
 */
#include "calibration/reference_grey_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../processing/progress_recorder.h"
#include "calibration_fixtures.h"
#include "foundation/array_stats.h"

using namespace calibration_test;

namespace {

TEST(EstimateReferenceGreyValues, TargetIsTheMedianOfItsReference) {
    struct Case {
        std::uint32_t w, h;
        std::initializer_list<int> pixels;
        float median;
    } cases[] = {
        {4, 1, {40, 10, 30, 20}, 30},  // even count: the upper middle
        {3, 1, {30, 10, 20}, 20},
        {1, 1, {7}, 7},
        {2, 2, {65535, 0, 65535, 3}, 65535},
    };
    for (const Case& c : cases) {
        // The starting target of -1 is out of range and so forces an estimate. The median is the
        // element at index count / 2 after sorting: 10, 20, 30, 40 gives index 2, hence 30, and 0,
        // 3, 65535, 65535 gives 65535.
        std::vector<Image> refs{FromValues(c.w, c.h, c.pixels)};
        std::vector<float> targets{-1};
        EXPECT_TRUE(EstimateReferenceGreyValues(refs, targets, nullptr));
        EXPECT_EQ(targets[0], c.median);
    }
    // A default-constructed image counts as a success with target 0, not as a failure, so -1 does
    // not survive.
    std::vector<Image> empty(1);
    std::vector<float> targets{-1};
    EXPECT_TRUE(EstimateReferenceGreyValues(empty, targets, nullptr));
    EXPECT_EQ(targets[0], 0.0f);
}

TEST(EstimateReferenceGreyValues, LargeImageMedianAgreesWithTheSelection) {
    std::mt19937 rng(5);
    for (int spread : {0, 3, 30000}) {
        std::vector<Image> refs{Noisy(1031, 1027, 32000, spread, rng)};
        std::vector<float> targets{-1};
        EstimateReferenceGreyValues(refs, targets, nullptr);
        // nth_element reorders its range, so the check selects from a copy. With 1031 x 1027 =
        // 1058837 pixels the index is 529418, the true middle of an odd count.
        std::vector<unsigned short> copy(refs[0].data.begin(), refs[0].data.end());
        std::nth_element(copy.begin(), copy.begin() + copy.size() / 2, copy.end());
        EXPECT_EQ(targets[0], float(copy[copy.size() / 2])) << spread;
    }
}

TEST(EstimateReferenceGreyValues, OnlyUnusableTargetsAreEstimated) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float target;
        float expected;
    } cases[] = {{0, 0}, {65535, 65535}, {1000.5f, 1000.5f}, {-0.5f, 500}, {-1, 500}, {65535.5f, 500}, {nan, 500}};
    // Both limits of the range are usable, while half a grey level outside is not. NaN compares
    // false with everything, so a plain "below 0 or above 65535" test would let it through.
    for (const Case& c : cases) {
        std::vector<Image> refs{Filled(3, 3, 500)};
        std::vector<float> targets{c.target};
        EXPECT_TRUE(EstimateReferenceGreyValues(refs, targets, nullptr));
        EXPECT_EQ(targets[0], c.expected) << c.target;
    }
}

TEST(EstimateReferenceGreyValues, TargetListTakesTheLengthOfTheReferences) {
    std::vector<Image> refs{Filled(2, 2, 100), Filled(2, 2, 200)};
    std::vector<float> shorter{-1};
    EXPECT_TRUE(EstimateReferenceGreyValues(refs, shorter, nullptr));
    EXPECT_EQ(shorter, (std::vector<float>{100, 0}));  // the appended 0 is usable
    // The 5 stays, the -1 at index 1 becomes 200, and the two entries without an image are
    // dropped.
    std::vector<float> longer{5, -1, 7, -1};
    EXPECT_TRUE(EstimateReferenceGreyValues(refs, longer, nullptr));
    EXPECT_EQ(longer, (std::vector<float>{5, 200}));
}

TEST(EstimateReferenceGreyValues, ReportsEachEstimateWhenThereAreSeveral) {
    using K = ProgressRecorder::Kind;
    std::vector<Image> refs{Filled(2, 2, 10), Filled(2, 2, 20), Filled(2, 2, 30)};
    {
        ProgressRecorder rec;
        // The middle target is usable, so the total is 2 and not 3, and done counts estimates
        // rather than image indices.
        std::vector<float> targets{-1, 1000, -1};
        EXPECT_TRUE(EstimateReferenceGreyValues(refs, targets, &rec));
        ASSERT_EQ(rec.events.size(), 3u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rec.events[i].kind, K::count);
            EXPECT_EQ(rec.events[i].line1, "Estimating reference grey values");
            EXPECT_EQ(rec.events[i].line2, "");
            EXPECT_EQ(rec.events[i].done, i + 1);
            EXPECT_EQ(rec.events[i].total, 2);
        }
        EXPECT_EQ(rec.events[2].kind, K::restart);
    }
    for (std::vector<float> targets : {std::vector<float>{-1, 1, 2}, std::vector<float>{0, 1, 2}}) {
        ProgressRecorder rec;  // one estimate or none: the restart alone
        EXPECT_TRUE(EstimateReferenceGreyValues(refs, targets, &rec));
        ASSERT_EQ(rec.events.size(), 1u);
        EXPECT_EQ(rec.events[0].kind, K::restart);
    }
}

TEST(EstimateReferenceGreyValues, InterruptionKeepsTheEstimatesMadeSoFar) {
    std::vector<Image> refs{Filled(2, 2, 10), Filled(2, 2, 20)};
    std::vector<float> targets{-1, -1};
    ProgressRecorder rec;
    // Report 0 comes after the first target is written and before the second is estimated, so 10
    // is kept, -1 stays, and the closing restart is not sent.
    rec.stop_at_report = 0;
    EXPECT_FALSE(EstimateReferenceGreyValues(refs, targets, &rec));
    EXPECT_EQ(targets, (std::vector<float>{10, -1}));
    EXPECT_EQ(rec.Count(ProgressRecorder::Kind::restart), 0u);
}

}  // namespace
