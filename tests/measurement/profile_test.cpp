// Line sampling (both methods), the profile's sampling rules, its settings
// store form, and positions along the profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/rounding.h"
#include "measurement/profile.h"
#include "measurement_fixtures.h"

using namespace measurement;

using measurement_test::SettingsFixture;

namespace {

using Grid = ubrix::array2d<ip::point<float> >;
using Pixels = std::vector<std::pair<int, int> >;

// Row k runs along the line, and k counts across its width. Discrete samples are whole numbers, so
// the cast to int loses nothing; interpolated ones would be truncated.
Pixels Row(const Grid& g, std::uint32_t k) {
    Pixels out;
    for (std::uint32_t i = 0; i < g.width; ++i) out.emplace_back(int(g.at(i, k).x), int(g.at(i, k).y));
    return out;
}

// By default this takes the discrete method with step 1, the only step the tests use successfully
// with it.
Grid Sample(float x1, float y1, float x2, float y2, float width, float step = 1, bool interpolate = false) {
    Grid g;
    SampleLine(x1, y1, x2, y2, width, step, interpolate, &g);
    return g;
}

}  // namespace

TEST(SampleLine, DiscreteRowsFollowTheLine) {
    const Grid straight = Sample(10, 20, 15, 20, 1);
    ASSERT_EQ(straight.width, 6u);
    ASSERT_EQ(straight.height, 1u);
    EXPECT_EQ(Row(straight, 0), (Pixels{{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}, {15, 20}}));

    const Grid slanted = Sample(0, 0, 3, 1, 3);
    ASSERT_EQ(slanted.width, 4u);
    ASSERT_EQ(slanted.height, 3u);
    // Worked for the first row: its offset is -1 and its shift along x is RoundHalfUp(-0.3) = 0,
    // so y runs -1, -0.67, -0.33, 0 and rounds to -1, -1, 0, 0.
    EXPECT_EQ(Row(slanted, 0), (Pixels{{0, -1}, {1, -1}, {2, 0}, {3, 0}}));
    EXPECT_EQ(Row(slanted, 1), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(Row(slanted, 2), (Pixels{{0, 1}, {1, 1}, {2, 2}, {3, 2}}));

    // |dx| = |dy| walks rows along y and shifts them in x.
    const Grid diagonal = Sample(5, 5, 2, 8, 2);
    ASSERT_EQ(diagonal.width, 4u);
    ASSERT_EQ(diagonal.height, 2u);
    EXPECT_EQ(Row(diagonal, 0), (Pixels{{5, 5}, {4, 6}, {3, 7}, {2, 8}}));
    // Even width: the extra row on the positive side (o = 1; m = RoundHalfUp(-0.5) = 0).
    EXPECT_EQ(Row(diagonal, 1), (Pixels{{6, 5}, {5, 6}, {4, 7}, {3, 8}}));

    // Mostly vertical, going up: a steep line rounds x along the way.
    const Grid vertical = Sample(0, 4, 1, 0, 1);
    // x runs 0, 0.25, 0.5, 0.75, 1. Halves round up, so the third pixel is already in column 1.
    EXPECT_EQ(Row(vertical, 0), (Pixels{{0, 4}, {0, 3}, {1, 2}, {1, 1}, {1, 0}}));
}

namespace {

// The discrete method written out plainly, one row and one sample at a time.
Grid SlowDiscrete(float x1, float y1, float x2, float y2, float width) {
    const float dx = x2 - x1, dy = y2 - y1;
    // Both ends are sampled, hence the + 1: from 0 to 3 makes 4 pixels. The longer axis sets the
    // number of samples.
    const long long nx = std::llabs(RoundHalfUp(dx)) + 1, ny = std::llabs(RoundHalfUp(dy)) + 1;
    const int rows = RoundHalfUp(width);
    const long long n = std::max(nx, ny);
    Grid g;
    g.resize(std::uint32_t(n), std::uint32_t(rows));
    // Moving a row by o across the shorter axis also moves it along the line. Taking o * c pixels
    // back on the longer axis keeps the row starts square to the line. The division needs two
    // distinct ends, which the caller ensures.
    const double c = double(dx) * dy / (double(dx) * dx + double(dy) * dy);
    for (int k = 0; k < rows; ++k) {
        // Integer division places the rows: 5 rows get offsets -2 to 2, 4 rows get -1 to 2.
        const int o = k - (rows - 1) / 2;
        const int m = RoundHalfUp(o * c);
        // Equal counts take the other branch, so exact diagonals walk along y. The running float
        // sum is part of the expected result: computing each position afresh could round
        // differently.
        if (nx > ny) {
            const int sx = dx >= 0 ? 1 : -1;
            const float step = dy / std::fabs(dx);
            float y = y1 - float(m) * dy / dx + float(o);
            for (long long i = 0; i < n; ++i, y += step)
                g.at(std::uint32_t(i), std::uint32_t(k)) =
                    ip::point<float>(float((long long)RoundHalfUp(x1) - m + i * sx), float(RoundHalfUp(y)));
        } else {
            const int sy = dy >= 0 ? 1 : -1;
            const float step = dx / std::fabs(dy);
            float x = x1 - float(m) * dx / dy + float(o);
            for (long long i = 0; i < n; ++i, x += step)
                g.at(std::uint32_t(i), std::uint32_t(k)) =
                    ip::point<float>(float(RoundHalfUp(x)), float((long long)RoundHalfUp(y1) - m + i * sy));
        }
    }
    return g;
}

}  // namespace

TEST(SampleLine, WideLinesAgreeWithThePlainWalk) {
    // The fixed seed repeats the same lines on each run, so a failure can be reproduced.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coordinate(-300, 300), width(1, 23);
    for (int t = 0; t < 300; ++t) {
        // Every tenth line far out, where the rounding takes its 64-bit route.
        const float offset = t % 10 == 0 ? 1.5e9f : 0.0f;
        const float x1 = offset + float(coordinate(rng)), y1 = float(coordinate(rng));
        const float x2 = offset + float(coordinate(rng)), y2 = float(coordinate(rng));
        // Ends can coincide even when the drawn numbers differ: near 1.5e9 neighbouring floats are
        // 128 apart. Such a line is a single point, and SlowDiscrete would divide by zero.
        if (x1 == x2 && y1 == y2) continue;
        const float w = float(width(rng));
        const Grid fast = Sample(x1, y1, x2, y2, w), slow = SlowDiscrete(x1, y1, x2, y2, w);
        ASSERT_EQ(fast.width, slow.width);
        ASSERT_EQ(fast.height, slow.height);
        for (std::uint32_t k = 0; k < fast.height; ++k)
            ASSERT_EQ(Row(fast, k), Row(slow, k)) << x1 << "," << y1 << " " << x2 << "," << y2 << " w " << w;
    }
}

// An unset coordinate, a zero width or a zero step gives an empty grid without an exception.
// Coinciding ends give one point, whatever the width.
TEST(SampleLine, DegenerateInputs) {
    const float unset = float(UndefinedInt);
    EXPECT_TRUE(Sample(unset, 0, 4, 4, 1).empty());
    EXPECT_TRUE(Sample(0, 0, 4, unset, 1).empty());
    EXPECT_TRUE(Sample(0, 0, 4, 4, 0).empty());
    EXPECT_TRUE(Sample(0, 0, 4, 4, 1, 0).empty());
    const Grid point = Sample(7, 8, 7, 8, 5);
    ASSERT_EQ(point.width, 1u);
    ASSERT_EQ(point.height, 1u);
    EXPECT_EQ(point.at(0, 0).x, 7.0f);
    EXPECT_EQ(point.at(0, 0).y, 8.0f);
    SampleLine(0, 0, 1, 1, 1, 1, false, nullptr);  // nothing to fill
}

TEST(SampleLine, FailuresLeaveAnEmptyGrid) {
    // Filled first, so that the empty grid afterwards shows that a failed call clears old samples.
    Grid g = Sample(0, 0, 10, 0, 3);
    ASSERT_FALSE(g.empty());
    EXPECT_THROW(SampleLine(0, 0, 10, 0, 3, 0.5f, false, &g), ubrix::invalid_operation);
    EXPECT_TRUE(g.empty());
    g = Sample(0, 0, 10, 0, 3);
    // Far-away ends (scripts, datasets) would need gigabytes: refused before allocating.
    EXPECT_THROW(SampleLine(-2e9f, 0, 2e9f, 0, 1, 1, false, &g), ubrix::invalid_operation);
    EXPECT_TRUE(g.empty());
    // Each end is modest here, but 200001 samples in 1000 rows are about 200 million points. The
    // limit concerns the product, not just the length.
    EXPECT_THROW(SampleLine(0, 0, 200000, 0, 1000, 1, false, &g), ubrix::invalid_operation);
    EXPECT_THROW(SampleLine(0, 0, 1e6f, 1e6f, 1000, 0.001f, true, &g), ubrix::invalid_operation);
    EXPECT_THROW(SampleLine(0, 0, NAN, 3, 1, 1, false, &g), ubrix::invalid_operation);
    // This line is only 5 long; it is refused for where it lies.
    EXPECT_THROW(SampleLine(1e30f, 0, 1e30f, 5, 1, 1, false, &g), ubrix::invalid_operation);
    EXPECT_TRUE(g.empty());
    // The counterpart: 1000 samples in 100 rows are still accepted.
    EXPECT_EQ(Sample(0, 0, 999, 0, 100).data.size(), 100000u);
}

TEST(SampleLine, InterpolatingRowsAreCentredAcrossTheLine) {
    const Grid g = Sample(0, 0, 10, 0, 2, 1, true);
    ASSERT_EQ(g.width, 11u);   // RoundHalfUp(10 / 1) + 1
    ASSERT_EQ(g.height, 3u);   // RoundHalfUp(2 / 1) + 1
    // Row 0 starts rows * 0.5 * dy / N off the line (dy = 0: on it in x), y - rows * 0.5 * dx / N.
    EXPECT_FLOAT_EQ(g.at(0, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(g.at(0, 0).y, -1.5f * 10 / 11);
    // The 11 samples are spaced 10 / 11 apart, not 1. The last one therefore lies at 9.09, one
    // spacing before the end of the line.
    EXPECT_FLOAT_EQ(g.at(1, 0).x, 10.0f / 11);
    EXPECT_FLOAT_EQ(g.at(0, 2).y, -1.5f * 10 / 11 + 2 * 10.0f / 11);
    EXPECT_FLOAT_EQ(g.at(10, 2).x, 100.0f / 11);
}

// Changing a field does not touch the grid; only the next PrepareSampling call does. Unset ends or
// a zero width then leave it empty, also when it held samples before.
TEST(Profile, PrepareSamplingFollowsTheFields) {
    Profile p;
    p.PrepareSampling();
    EXPECT_TRUE(p.sample_points.empty());
    p.start_x = 1;
    p.start_y = 1;
    p.end_x = 4;
    p.end_y = 1;
    p.width = 2;
    p.PrepareSampling();
    EXPECT_EQ(p.sample_points.width, 4u);
    EXPECT_EQ(p.sample_points.height, 2u);
    p.width = 0;
    p.PrepareSampling();
    EXPECT_TRUE(p.sample_points.empty());

    Profile far;
    far.start_x = -2000000000;
    far.start_y = 0;
    far.end_x = 2000000000;
    far.end_y = 0;
    far.width = 3;
    far.smooth = 4;
    far.osd = false;
    // The exception reaches the caller, but the profile has been reset by then: ends unset, width
    // and smoothing 1, display on. Code that catches it must not expect the old fields.
    EXPECT_THROW(far.PrepareSampling(), ubrix::invalid_operation);
    EXPECT_EQ(far.start_x, UndefinedInt);
    EXPECT_EQ(far.width, 1);
    EXPECT_EQ(far.smooth, 1);
    EXPECT_TRUE(far.osd);
}

TEST(Profile, StoreAndFetchRoundTrip) {
    SettingsFixture settings;
    Profile p;
    p.start_x = -5;
    p.start_y = 6;
    p.end_x = 70;
    p.end_y = 8;
    p.width = 3;
    p.smooth = 11;
    p.derivative = true;
    p.log_y = true;
    p.mark_a = 2.5f;
    p.mark_b = 61.125f;
    p.marks_automation = 5;
    p.osd = false;
    p.Store(settings.store());

    Profile q;
    q.Fetch(settings.store());
    EXPECT_EQ(q.start_x, -5);
    EXPECT_EQ(q.start_y, 6);
    EXPECT_EQ(q.end_x, 70);
    EXPECT_EQ(q.end_y, 8);
    EXPECT_EQ(q.width, 3);
    EXPECT_EQ(q.smooth, 11);
    EXPECT_TRUE(q.derivative);
    EXPECT_FALSE(q.fourier_magnitude);
    EXPECT_TRUE(q.log_y);
    EXPECT_EQ(q.mark_a, 2.5f);
    EXPECT_EQ(q.mark_b, 61.125f);
    EXPECT_EQ(q.marks_automation, 5);
    EXPECT_FALSE(q.osd);
    // Fetch rebuilds the grid itself, without a PrepareSampling call: from -5 to 70 there are 76
    // columns, by 3 rows.
    EXPECT_EQ(q.sample_points.width, 76u);
    EXPECT_EQ(q.sample_points.height, 3u);
    EXPECT_TRUE(settings.dialogs().boxes.empty());
}

TEST(Profile, FetchKeepsMissingValuesAndTheLow16Bits) {
    SettingsFixture settings;
    Profile p;
    p.start_x = 2;
    p.start_y = 2;
    p.end_x = 9;
    p.end_y = 2;
    p.width = 4;
    p.mark_a = 3;
    p.Fetch(settings.store());  // nothing stored: fields stay, grid rebuilt
    EXPECT_EQ(p.start_x, 2);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.mark_a, 3.0f);
    EXPECT_EQ(p.sample_points.width, 8u);
    EXPECT_EQ(p.sample_points.height, 4u);

    // Only the low 16 bits count: 65537 reads as 1 and 65543 as 7.
    settings.store().StoreInt("profile_width", 65537);
    settings.store().StoreInt("profile_smooth", 65536 + 7);
    settings.store().StoreInt("profile_marks_automation", 9);
    // Set to a valid mode first, so that the 0 below must come from Fetch and is not just the
    // value left over.
    p.marks_automation = 2;
    p.Fetch(settings.store());
    EXPECT_EQ(p.width, 1);
    EXPECT_EQ(p.smooth, 7);
    EXPECT_EQ(p.marks_automation, 0);  // a stored 9 reads as manual
    EXPECT_EQ(p.sample_points.height, 1u);
}

// The line is 50 long (30 and 40 at right angles) and has 41 samples, so one index step is 50 / 40
// = 1.25 and index 8 lies at 10. A pixel size of 0 gives the result in pixels; any index outside 0
// to 40 gives -1.
TEST(Profile, IndexToPosition) {
    Profile p;
    p.start_x = 0;
    p.start_y = 0;
    p.end_x = 30;
    p.end_y = 40;
    p.PrepareSampling();
    ASSERT_EQ(p.sample_points.width, 41u);
    EXPECT_FLOAT_EQ(p.IndexToPosition(8, 0), 10.0f);
    EXPECT_FLOAT_EQ(p.IndexToPosition(8, 0.05f), 0.5f);
    EXPECT_FLOAT_EQ(p.IndexToPosition(40, 0), 50.0f);
    EXPECT_EQ(p.IndexToPosition(40.01f, 0), -1.0f);
    EXPECT_EQ(p.IndexToPosition(-0.5f, 0), -1.0f);
    EXPECT_EQ(p.IndexToPosition(NAN, 0), -1.0f);
    p.fourier_magnitude = true;
    // In Fourier mode the same index is a frequency, index / length: 8 / 50 = 0.16.
    EXPECT_FLOAT_EQ(p.IndexToPosition(8, 0), 0.16f);

    Profile point;
    point.start_x = point.end_x = 5;
    point.start_y = point.end_y = 5;
    point.PrepareSampling();
    // With a single sample there is no step to divide by, yet index 0 is valid and lies at 0.
    EXPECT_EQ(point.IndexToPosition(0, 0), 0.0f);
    point.fourier_magnitude = true;
    EXPECT_EQ(point.IndexToPosition(0, 0), -1.0f);  // 0 / 0: no frequency
    // Without a grid no index is valid, not even 0.
    Profile empty;
    EXPECT_EQ(empty.IndexToPosition(0, 1), -1.0f);
}
