// The marker finders on small profiles whose features are worked out by hand,
// and how the profile turns their results into its two markers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "measurement/marker_finders.h"
#include "measurement/profile.h"

using namespace measurement;

namespace {

std::pair<float, float> Markers(int mode, const std::vector<float>& v) {
    Profile p;
    p.mark_a = 111;
    p.mark_b = 222;
    p.marks_automation = mode;
    p.AutomateMarkers(v.data(), std::uint32_t(v.size()));
    return {p.mark_a, p.mark_b};
}

const std::vector<float> kPipe = {10, 10, 10, 6, 2, 2, 2, 6, 10, 10};
const std::vector<float> kTwoWalls = {100, 100, 100, 60, 20, 40, 60, 60, 60, 60,
                                      60,  60,  60,  40, 20, 20, 60, 100, 100, 100};
const std::vector<float> kWall = {100, 100, 100, 100, 100, 90, 80, 70, 60, 50,
                                  40,  30,  20,  60,  100, 100, 100, 100, 100, 100};
const std::vector<float> kRising = {0, 0, 0, 0, 10, 20, 30, 40, 40, 40};

std::vector<float> Reversed(std::vector<float> v) { return {v.rbegin(), v.rend()}; }

}  // namespace

TEST(MarkerAutomation, WorkedExamples) {
    const struct {
        const char* what;
        int mode;
        std::vector<float> values;
        float a, b;
    } cases[] = {
        {"outer diameter", 1, kPipe, 2, 8},
        {"inner diameter: second minimum on the middle", 2, kPipe, -1, -1},
        {"inner diameter of two walls", 2, kTwoWalls, 4, 14},
        {"wall thickness from the fall before the minimum", 3, kWall, 4, 12},
        {"16-84 rising", 4, kRising, 3, 7},
        {"50-90 rising", 5, kRising, 5, 6.6f},
        {"50-84 rising", 6, kRising, 5, 7},
        {"16-84 falling", 4, Reversed(kRising), 2, 6},
        {"50-90 falling", 5, Reversed(kRising), 2.4f, 4},
        {"flat edge", 4, std::vector<float>(12, 5.0f), -1, -1},
        {"flat edge 50-90", 5, std::vector<float>(12, 5.0f), -1, -1},
    };
    for (const auto& c : cases) {
        const auto m = Markers(c.mode, c.values);
        EXPECT_NEAR(m.first, c.a, 1e-4) << c.what;
        EXPECT_NEAR(m.second, c.b, 1e-4) << c.what;
    }
}

TEST(MarkerAutomation, ManualKeepsAndShortProfilesClearTheMarkers) {
    EXPECT_EQ(Markers(0, kPipe), std::make_pair(111.0f, 222.0f));
    const std::vector<float> seven = {10, 10, 2, 2, 2, 10, 10};
    for (int mode = 1; mode <= 6; ++mode) EXPECT_EQ(Markers(mode, seven), std::make_pair(-1.0f, -1.0f)) << mode;
}

TEST(MarkerAutomation, AnUnknownModeIsRefusedAndKeepsTheMarkers) {
    Profile p;
    p.mark_a = 4;
    p.mark_b = 5;
    p.marks_automation = 7;
    EXPECT_THROW(p.AutomateMarkers(kPipe.data(), std::uint32_t(kPipe.size())), std::invalid_argument);
    EXPECT_EQ(p.mark_a, 4.0f);
    EXPECT_EQ(p.mark_b, 5.0f);
}

TEST(FindWallThickness, MinimumPlacementAndMissingEdge) {
    float a = 77, b = 77;
    // Minimum in the first tenth of the profile: nothing found, nothing written.
    std::vector<float> early = kWall;
    early[0] = 0;
    EXPECT_FALSE(FindWallThickness(early.data(), std::uint32_t(early.size()), &a, &b));
    EXPECT_EQ(a, 77.0f);
    EXPECT_EQ(Markers(3, early), std::make_pair(-1.0f, -1.0f));

    // The maximum (95) lies after the minimum (10), but the steepest rise lies
    // before the minimum: no edge, so the wall ends at the minimum alone.
    const std::vector<float> wrong_side = {20, 20, 20, 90, 80, 70, 60, 50, 40, 30,
                                           0,  10, 20, 30, 40, 50, 60, 70, 80, 95};
    EXPECT_TRUE(FindWallThickness(wrong_side.data(), std::uint32_t(wrong_side.size()), &a, &b));
    EXPECT_EQ(a, 10.0f);
    EXPECT_EQ(b, -1.0f);
    EXPECT_EQ(Markers(3, wrong_side), std::make_pair(-1.0f, 10.0f));
}

TEST(FindWallThickness, AWideWallIsRefinedOnSmoothedValues) {
    // Fall from index 4 to the minimum at 13: w = 9 > 8 and n = 20 < 27, so the
    // edge is recomputed against the maximum of the smoothed values (still 100).
    std::vector<float> v(20, 100);
    for (int i = 5; i <= 13; ++i) v[std::size_t(i)] = 100.0f - 10.0f * float(i - 4);
    EXPECT_EQ(Markers(3, v), std::make_pair(4.0f, 13.0f));
}
