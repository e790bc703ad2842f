#include <gtest/gtest.h>

#include <cmath>

#include "processing/noise.h"
#include "processing/random15.h"
#include "support/deviate_replay.h"

TEST(Random15, SequenceFromTheStartState) {
    SetRandom15State(1);
    const unsigned expected[] = {346, 130, 10982, 1090, 11656, 7117, 17595, 6415};
    for (unsigned e : expected) EXPECT_EQ(Random15(), e);
    // The state can be taken and restored to replay a sequence.
    const std::uint32_t state = Random15State();
    const unsigned a = Random15(), b = Random15();
    SetRandom15State(state);
    EXPECT_EQ(Random15(), a);
    EXPECT_EQ(Random15(), b);
}

TEST(Random15, ValuesCoverFifteenBits) {
    SetRandom15State(1);
    unsigned lo = kRandom15Max, hi = 0;
    double sum = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const unsigned v = Random15();
        ASSERT_LE(v, kRandom15Max);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    EXPECT_LT(lo, 10u);
    EXPECT_GT(hi, kRandom15Max - 10);
    EXPECT_NEAR(sum / n, kRandom15Max / 2.0, 150);
}

TEST(Noise, UniformIsTriangularOnMinusOneToOne) {
    SetRandom15State(1);
    const int n = 100000;
    double sum = 0, squares = 0;
    int central = 0;
    for (int i = 0; i < n; ++i) {
        const float v = UniformNoise(2);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        squares += double(v) * v;
        central += std::fabs(v) < 0.5f;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(squares / n, 1.0 / 6.0, 0.01);  // variance of the triangle on [-1, 1]
    EXPECT_NEAR(double(central) / n, 0.75, 0.01);
}

TEST(Noise, UniformOfOneDrawReachesBothEnds) {
    // 2 x r / 32767 - 1 for r = 0 and r = 32767: find both ends in a long run.
    SetRandom15State(1);
    bool low = false, high = false;
    for (int i = 0; i < 2000000 && !(low && high); ++i) {
        const float v = UniformNoise(1);
        low = low || v == -1.0f;
        high = high || v == 1.0f;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST(Noise, GaussianIsStandardNormal) {
    SetRandom15State(1);
    const int n = 200000;
    double sum = 0, squares = 0;
    int within_one = 0;
    for (int i = 0; i < n; ++i) {
        const double v = GaussianNoise();
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        squares += double(v) * v;
        within_one += std::fabs(v) < 1.0f;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(squares / n, 1.0, 0.02);
    EXPECT_NEAR(double(within_one) / n, 0.6827, 0.005);
}

// Each deviate equals its replay from the generator's rule to the last bit of
// the double, and takes the draws the replay takes (rejected pairs included).
TEST(Noise, GaussianIsBitExactWithItsReplay) {
    using testing_support::DeviateReplay;
    for (const std::uint32_t start : {1u, 77u, 0x9E3779B9u, DeviateReplay::StateBefore(11867, 13147),
                                      DeviateReplay::StateBefore(7, 15910)}) {
        SCOPED_TRACE(start);
        SetRandom15State(start);
        testing_support::DeviateReplay replay(start);
        for (int i = 0; i < 20000; ++i) {
            const double expected = replay.Deviate();
            const double got = GaussianNoise();
            ASSERT_EQ(got, expected) << "deviate " << i;
            ASSERT_EQ(Random15State(), replay.state());
        }
    }
}

// q = u^2 + v^2 is rounded once: for the draws 7 and 15910 the squares
// rounded to float first give 0.99998093, one rounding 0.99998099.
TEST(Noise, GaussianRoundsTheSquareSumOnce) {
    using testing_support::DeviateReplay;
    const float u = float(2.0 * 7 / 32767.0 - 1.0), v = float(2.0 * 15910 / 32767.0 - 1.0);
    EXPECT_EQ(u, -0.99957275f);
    EXPECT_EQ(v, -0.028901029f);
    EXPECT_EQ(DeviateReplay::SumOfSquares(u, v), 0.99998099f);
    const float uu = u * u, vv = v * v;
    EXPECT_EQ(uu + vv, 0.99998093f);  // the fault this pins

    DeviateReplay replay(DeviateReplay::StateBefore(7, 15910));
    const double expected = replay.Deviate();
    const float t = float(-2.0 * std::log(double(0.99998099f)) / double(0.99998099f));
    EXPECT_EQ(expected, double(u) * std::sqrt(double(t)));
    SetRandom15State(DeviateReplay::StateBefore(7, 15910));
    EXPECT_EQ(GaussianNoise(), expected);
}
