/*
 * Checks the array statistics and the linear solver against hand-computed tables and against slow
 * references written here in double. Most tests fill their outputs with a marker value first, so a
 * refused call that still wrote something, or an accepted one that did not, becomes visible.
 * Random inputs come from generators with fixed seeds, so a failure repeats on the next run. The
 * references follow the definitions directly and are called by the tests that sweep sizes and
 * windows; the solver is checked by putting its answer back into the equations.
 */
#include "foundation/array_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// The generator comes in by reference and moves on with each draw, so successive calls give
// different data while the seed fixes the whole sequence.
std::vector<float> RandomFloats(std::mt19937& rng, std::uint32_t n, float lo, float hi) {
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

// Output i of the running mean, straight from its definition: odd windows are
// centred on i, even ones on i + 0.5, both cut symmetrically at the ends; the
// last output of an even window is the element before the last.
std::vector<double> MovingAverageReference(const std::vector<float>& src, std::uint32_t w) {
    // Signed arithmetic keeps i - r and n - 1 - i free of unsigned wrap-around, and std::min over
    // a list needs its members to share one type.
    const long n = long(src.size());
    std::vector<double> out(src.size());
    for (long i = 0; i < n; ++i) {
        long first, last;
        if (w % 2 == 1) {
            // The radius shrinks to the distance from the nearer end. With n = 5 and w = 5, i = 1
            // gives min(2, 1, 3) = 1, so elements 0 to 2 are averaged; i = 0 gives 0 and the
            // element itself.
            const long r = std::min({long(w - 1) / 2, i, n - 1 - i});
            first = i - r;
            last = i + r;
        } else {
            // An even window holds 2r elements, r on each side of i + 0.5. With n = 6 and w = 4, i
            // = 0 gives r = 1 and elements 0 to 1, while i = 1 gives r = 2 and elements 0 to 3.
            const long r = std::min({long(w) / 2, i + 1, n - 1 - i});
            // With w at least 2 this happens only at i = n - 1, where nothing lies to the right.
            // The index n - 2 is valid because callers keep w <= n, so n is at least 2 here.
            if (r == 0) {
                out[i] = src[n - 2];
                continue;
            }
            first = i + 1 - r;
            last = i + r;
        }
        double s = 0;
        for (long k = first; k <= last; ++k) s += src[k];
        out[i] = s / double(last - first + 1);
    }
    return out;
}

TEST(MovingAverage, KnownSequences) {
    struct Case {
        std::vector<float> src;
        std::uint32_t w;
        std::vector<float> expected;
    };
    // For {1, 4, 9, 16} with w = 4, output 1 has the full window, 30 / 4 = 7.5, and output 3 is
    // element 2, which is 9. On evenly spaced values an odd window returns its input, because each
    // symmetric window averages to its centre.
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, 3, {1, 2, 3, 4, 5}},
        {{1, 2, 3, 4, 5}, 5, {1, 2, 3, 4, 5}},
        {{1, 2, 3, 4, 5, 6}, 4, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 5}},
        {{1, 4, 9, 16}, 1, {1, 4, 9, 16}},
        {{1, 4, 9, 16}, 2, {2.5f, 6.5f, 12.5f, 9}},
        {{1, 4, 9, 16}, 4, {2.5f, 7.5f, 12.5f, 9}},
        {{7, 3}, 2, {5, 7}},
    };
    for (const Case& c : cases) {
        // No case expects -99, so an output element left unwritten fails the comparison.
        std::vector<float> dst(c.src.size(), -99);
        MovingAverage(c.src.data(), std::uint32_t(c.src.size()), c.w, dst.data());
        for (size_t i = 0; i < dst.size(); ++i) EXPECT_FLOAT_EQ(dst[i], c.expected[i]) << "w=" << c.w << " i=" << i;
    }
}

TEST(MovingAverage, MatchesWindowDefinitionOnRandomData) {
    std::mt19937 rng(11);
    for (std::uint32_t n : {1u, 2u, 3u, 7u, 16u, 101u}) {
        const std::vector<float> src = RandomFloats(rng, n, -50, 100);
        // The window runs up to n itself, the largest size that is accepted, so windows that get
        // cut at both ends are covered too.
        for (std::uint32_t w = 1; w <= n; ++w) {
            std::vector<float> dst(n);
            MovingAverage(src.data(), n, w, dst.data());
            const std::vector<double> ref = MovingAverageReference(src, w);
            // The tolerance is absolute: inputs reach 100, where neighbouring floats lie about
            // 7.6e-6 apart, so 1e-4 leaves room for a few rounding steps.
            for (std::uint32_t i = 0; i < n; ++i) ASSERT_NEAR(dst[i], ref[i], 1e-4) << "n=" << n << " w=" << w << " i=" << i;
        }
    }
}

TEST(MovingAverage, RefusesBadWindowsWithoutWriting) {
    const float src[3] = {1, 2, 3};
    float dst[3] = {-1, -1, -1};
    try {
        MovingAverage(src, 3, 4, dst);
        // FAIL() ends the test at once, so a call that returns without throwing is reported here.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Averaging window size is too big (exceeds data size).");
    }
    try {
        MovingAverage(src, 3, 0, dst);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Zero window size for mooving average is not allowed.");
    }
    EXPECT_EQ(dst[0], -1);
    // Null arrays and n = 0 return silently, even with a window that would be refused.
    EXPECT_NO_THROW(MovingAverage(nullptr, 3, 9, dst));
    EXPECT_NO_THROW(MovingAverage(src, 3, 9, nullptr));
    EXPECT_NO_THROW(MovingAverage(src, 0, 9, dst));
    EXPECT_EQ(dst[0], -1);
}

TEST(ArrayMinMax, FirstPositionOfEachExtremeWins) {
    const float v[] = {3, 1, 1, 7, 7};
    // 99 is not an index into five elements, so a position left unset cannot pass for a result.
    std::uint32_t min_pos = 99, max_pos = 99;
    float lo = 0, hi = 0;
    ASSERT_TRUE(ArrayMinMax(v, 5, &min_pos, &lo, &max_pos, &hi));
    EXPECT_EQ(min_pos, 1u);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(max_pos, 3u);
    EXPECT_EQ(hi, 7);
    // Each output may be null.
    EXPECT_TRUE(ArrayMinMax<float>(v, 5, nullptr, &lo, nullptr, nullptr));

    // Small value range so that ties are common.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(0, 5);
    // With six possible values, arrays of seven or more elements must contain duplicates, so the
    // first-position rule is exercised again and again.
    for (std::uint32_t n = 1; n < 40; ++n) {
        std::vector<float> a(n);
        for (float& x : a) x = float(d(rng));
        ASSERT_TRUE(ArrayMinMax(a.data(), n, &min_pos, &lo, &max_pos, &hi));
        const auto ref_min = std::min_element(a.begin(), a.end());
        const auto ref_max = std::max_element(a.begin(), a.end());  // first of the largest
        EXPECT_EQ(min_pos, std::uint32_t(ref_min - a.begin()));
        EXPECT_EQ(lo, *ref_min);
        EXPECT_EQ(hi, *ref_max);
        EXPECT_EQ(max_pos, std::uint32_t(ref_max - a.begin()));
    }
}

TEST(ArrayMinAndMax, FirstExtremeAndItsPositionNullOutputsSkipped) {
    // Both extremes occur twice, 2 at positions 1 and 3 and 9 at positions 2 and 4, and the
    // earlier position is expected each time.
    const float v[] = {4, 2, 9, 2, 9, 5};
    std::uint32_t pos = 99;
    float value = -1;
    ASSERT_TRUE(ArrayMin(v, 6, &pos, &value));
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(ArrayMax(v, 6, &pos, &value));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(ArrayMax(v, 6, nullptr, &value));
    EXPECT_TRUE(ArrayMin(v, 6, &pos, nullptr));

    // The calls above have overwritten both variables, so they get new markers before the refused
    // calls.
    pos = 77;
    value = -7;
    EXPECT_FALSE(ArrayMin(v, 0, &pos, &value));
    EXPECT_FALSE(ArrayMax(nullptr, 6, &pos, &value));
    EXPECT_EQ(pos, 77u);
    EXPECT_EQ(value, -7);
}

TEST(ArrayStatistics, EmptyOrNullInputIsFalseAndWritesNothing) {
    const float f[1] = {5};
    const unsigned short u[1] = {5};
    float out = -1;
    float fo = -1;
    unsigned short uo = 7;
    double dd = -1;
    const double d[1] = {5};
    std::uint32_t pos = 9;
    // The same two variables serve as minimum and maximum outputs, which is enough because a
    // refused call must write neither.
    EXPECT_FALSE(ArrayMinMax<float>(f, 0, &pos, &fo, &pos, &fo));
    EXPECT_FALSE(ArrayMinMax<float>(nullptr, 1, &pos, &fo, &pos, &fo));
    EXPECT_FALSE(ArrayMedian(f, 0, &fo));
    // The element type is spelled out because it cannot be deduced from nullptr.
    EXPECT_FALSE(ArrayMedian<float>(nullptr, 1, &fo));
    EXPECT_FALSE(ArrayMedian<float>(f, 1, nullptr));
    EXPECT_FALSE(ArrayMedian(u, 0, &uo));
    EXPECT_FALSE(ArrayMedian(d, 0, &dd));
    EXPECT_FALSE(ArrayMean(f, 0, &out));
    EXPECT_FALSE(ArrayMean<unsigned short>(nullptr, 1, &out));
    // The mean and the median refuse a null output, whereas ArrayMinMax and ArrayStdDev accept
    // one.
    EXPECT_FALSE(ArrayMean(u, 1, nullptr));
    EXPECT_FALSE(ArrayStdDev(f, 0, 0.0f, &out));
    EXPECT_FALSE(ArrayStdDev<unsigned short>(nullptr, 1, 0.0f, &out));
    EXPECT_EQ(out, -1);
    EXPECT_EQ(fo, -1);
    EXPECT_EQ(uo, 7);
    EXPECT_EQ(dd, -1);
    EXPECT_EQ(pos, 9u);
}

// Takes the vector by value, so sorting leaves the caller's data in its original order for the
// checks that follow. The index must be below the size.
template <class T>
T SortedAt(std::vector<T> v, size_t i) {
    std::sort(v.begin(), v.end());
    return v[i];
}

// For an even count the element at n / 2 of the sorted order is taken: 1, 2, 3, 4 gives index 2
// and so 3, not the average 2.5.
TEST(ArrayMedian, UpperMiddleWithoutAveraging) {
    const float a[] = {4, 1, 3, 2};
    float m = 0;
    ASSERT_TRUE(ArrayMedian(a, 4, &m));
    EXPECT_EQ(m, 3);
    const double one[] = {-2.5};
    double dm = 0;
    ASSERT_TRUE(ArrayMedian(one, 1, &dm));
    EXPECT_EQ(dm, -2.5);
}

TEST(ArrayMedian, MatchesSortingForEveryTypeAndBothRoutes) {
    std::mt19937 rng(5);
    // The 16-bit version selects on a copy for short arrays and counts a histogram for long ones.
    for (std::uint32_t n : {1u, 2u, 3u, 10u, 255u, 16383u, 16384u, 16385u, 70001u}) {
        std::vector<unsigned short> u(n);
        // Narrow range in half the runs so that the median sits among many equal values.
        std::uniform_int_distribution<int> d(0, n % 2 ? 65535 : 9);
        // Odd n draws from the full 16-bit range and even n from 0 to 9, so at n = 16384 each
        // value appears about 1600 times.
        for (auto& x : u) x = static_cast<unsigned short>(d(rng));
        unsigned short um = 0;
        ASSERT_TRUE(ArrayMedian(u.data(), n, &um));
        // Exact equality is right here, since the median is one of the input elements and nothing
        // is computed from it.
        EXPECT_EQ(um, SortedAt(u, n / 2)) << n;

        const std::vector<float> f = RandomFloats(rng, n, -1000, 1000);
        float fm = 0;
        ASSERT_TRUE(ArrayMedian(f.data(), n, &fm));
        EXPECT_EQ(fm, SortedAt(f, n / 2)) << n;

        // Widening float to double is exact, so both types are tested on the same values.
        std::vector<double> dv(f.begin(), f.end());
        double dm = 0;
        ASSERT_TRUE(ArrayMedian(dv.data(), n, &dm));
        EXPECT_EQ(dm, SortedAt(dv, n / 2)) << n;
    }
    // The caller's data stays as it was.
    std::vector<unsigned short> big(20000);
    // The values fall from 20000 to 1, so sorted index 10000 holds 10001, and sorting or
    // partitioning in place would disturb the order that is compared below.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned short>(20000 - i);
    const auto before = big;
    unsigned short m = 0;
    ASSERT_TRUE(ArrayMedian(big.data(), std::uint32_t(big.size()), &m));
    EXPECT_EQ(m, 10001);
    EXPECT_EQ(big, before);
}

// The plain formulas in double. Inputs are chosen so that every sum is exact
// in double whatever the order of the adds, so the results compare exactly.
template <class T>
double PlainMean(const std::vector<T>& v) {
    // Needs at least one value; an empty vector would give 0 / 0.
    double s = 0;
    for (T x : v) s += double(x);
    return s / double(v.size());
}

template <class T>
double PlainStdDev(const std::vector<T>& v, float mean) {
    // A single value would make the divisor n - 1 zero, and for an empty vector the unsigned size
    // minus one would wrap.
    if (v.size() < 2) return 0.0;
    double s = 0;
    // The float mean is widened, not recomputed, so the reference starts from the same rounded
    // mean that ArrayStdDev receives.
    for (T x : v) s += (double(x) - mean) * (double(x) - mean);
    return std::sqrt(s / double(v.size() - 1));
}

TEST(ArrayMeanAndStdDev, SmallArraysGiveThePlainFormula) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> d16(0, 65535);
    std::uniform_int_distribution<int> eighths(-80, 240);  // -10 .. 30 in steps of 1/8
    for (std::uint32_t n : {1u, 2u, 3u, 5u, 7u, 64u, 1000u}) {
        std::vector<float> f(n);
        for (float& x : f) x = float(eighths(rng)) / 8;
        std::vector<unsigned short> u(n);
        for (auto& x : u) x = static_cast<unsigned short>(d16(rng));

        // A deviation cannot be negative, so -1 marks the outputs that were not written.
        float mf = 0, mu = 0, sf = -1, su = -1;
        ASSERT_TRUE(ArrayMean(f.data(), n, &mf));
        ASSERT_TRUE(ArrayMean(u.data(), n, &mu));
        EXPECT_EQ(mf, float(PlainMean(f))) << n;
        EXPECT_EQ(mu, float(PlainMean(u))) << n;
        ASSERT_TRUE(ArrayStdDev(f.data(), n, mf, &sf));
        ASSERT_TRUE(ArrayStdDev(u.data(), n, mu, &su));
        // The mean has already been rounded to float, so squared deviations may need more bits
        // than a double has; this comparison allows 4 units in the last place.
        EXPECT_FLOAT_EQ(sf, float(PlainStdDev(f, mf))) << n;
        EXPECT_FLOAT_EQ(su, float(PlainStdDev(u, mu))) << n;
    }
    // One value: deviation 0; a null out is allowed.
    const unsigned short one[] = {42};
    float sd = -1;
    EXPECT_TRUE(ArrayStdDev(one, 1, 42.0f, &sd));
    EXPECT_EQ(sd, 0);
    EXPECT_TRUE(ArrayStdDev(one, 1, 42.0f, nullptr));
    // The mean is the caller's: a wrong one shows in the result.
    const float pair[] = {1, 3};
    // Around a mean of 0 the squares are 1 and 9, and 10 / (2 - 1) gives sqrt(10). The true mean 2
    // would give sqrt(2).
    ASSERT_TRUE(ArrayStdDev(pair, 2, 0.0f, &sd));
    EXPECT_FLOAT_EQ(sd, std::sqrt(10.0f));
}

TEST(ArrayMeanAndStdDev, ExactOnAHundredMegapixels) {
    // A float sum of 30000s stops growing near 2^24 * 30000 / 2: the mean came
    // out near 6250 here. Beyond 2^32 / 65535 elements nothing but a wide sum works.
    const std::uint32_t n = 100'000'000;
    // The sum is 3e12, beyond 32 bits but far below 2^53, so a double holds it exactly. The image
    // takes 200 MB.
    std::vector<unsigned short> image(n, 30000);
    float mean = 0, sd = -1;
    ASSERT_TRUE(ArrayMean(image.data(), n, &mean));
    EXPECT_EQ(mean, 30000.0f);
    ASSERT_TRUE(ArrayStdDev(image.data(), n, mean, &sd));
    EXPECT_EQ(sd, 0.0f);
    // 29999 and 30001 in turn: mean 30000, every squared deviation 1, so the
    // deviation is sqrt(n / (n - 1)), which is 1 in float.
    for (std::uint32_t i = 0; i < n; i += 2) image[i] = 29999;
    // n is even, so the two values occur equally often and the mean is exactly 30000.
    for (std::uint32_t i = 1; i < n; i += 2) image[i] = 30001;
    ASSERT_TRUE(ArrayMean(image.data(), n, &mean));
    EXPECT_EQ(mean, 30000.0f);
    ASSERT_TRUE(ArrayStdDev(image.data(), n, mean, &sd));
    // The result exceeds 1 by about 5e-9, while the next float above 1 is about 1.2e-7 away.
    EXPECT_EQ(sd, 1.0f);
}

// Fills the matrix row by row, w values to a row. The copy does not check the count, so the list
// must not hold more than w * h values.
ubrix::array2d<float> Matrix(std::uint32_t w, std::uint32_t h, std::initializer_list<float> values) {
    ubrix::array2d<float> m;
    m.resize(w, h);
    std::copy(values.begin(), values.end(), m.begin());
    return m;
}

TEST(SolveLinearSystem, SolvesWithoutPivotingAndRefusesZeroPivots) {
    struct Case {
        const char* what;
        std::uint32_t w, h;
        std::vector<float> m;
        bool solvable;
        std::vector<float> x;
    };
    // Each row holds the coefficients followed by the right-hand side, so n unknowns need a width
    // of n + 1. The first case reads 2x + y = 5 and x + 3y = 10, giving 1 and 3. The zero middle
    // pivot case has the solution 1, 1, 1, but subtracting row 0 from row 1 leaves 0 on the
    // diagonal, and without row exchanges it is refused.
    const Case cases[] = {
        {"2x2", 3, 2, {2, 1, 5, 1, 3, 10}, true, {1, 3}},
        {"3x3", 4, 3, {4, 1, 2, 16, 1, 5, 1, 15, 2, 1, 6, 24}, true, {2, 2, 3}},
        {"zero first pivot, solvable", 3, 2, {0, 1, 3, 1, 0, 1}, false, {}},
        {"singular", 3, 2, {1, 2, 3, 2, 4, 6}, false, {}},
        {"zero middle pivot", 4, 3, {1, 1, 1, 3, 1, 1, 2, 4, 1, 2, 1, 4}, false, {}},
        {"NaN pivot", 3, 2, {NAN, 1, 1, 1, 1, 1}, false, {}},
        {"one row", 2, 1, {2, 4}, false, {}},
        {"width not n + 1", 4, 2, {1, 0, 0, 1, 0, 1, 0, 1}, false, {}},
    };
    for (const Case& c : cases) {
        ubrix::array2d<float> a;
        a.resize(c.w, c.h);
        std::copy(c.m.begin(), c.m.end(), a.begin());
        const std::vector<float> before(a.begin(), a.end());
        ubrix::vector<float> x;
        // One element of -7 lets the refused cases show that neither the size nor the content of
        // the output changed.
        x.resize(1);
        x[0] = -7;
        EXPECT_EQ(SolveLinearSystem(a, &x), c.solvable) << c.what;
        // The bytes are compared because one case contains NaN, which is unequal to itself and
        // would fail an element comparison.
        EXPECT_EQ(std::memcmp(a.begin(), before.data(), before.size() * sizeof(float)), 0)
            << c.what << ": the caller's matrix changed";
        if (c.solvable) {
            ASSERT_EQ(x.size(), c.x.size()) << c.what;
            for (size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-5) << c.what;
        } else {
            ASSERT_EQ(x.size(), 1u) << c.what;
            EXPECT_EQ(x[0], -7) << c.what;
        }
    }
    // The same system is solved above, so the null output is what makes this call return false.
    const ubrix::array2d<float> ok = Matrix(3, 2, {2, 1, 5, 1, 3, 10});
    EXPECT_FALSE(SolveLinearSystem(ok, nullptr));
}

TEST(SolveLinearSystem, RandomDominantSystemsSatisfyTheirEquations) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> d(-1, 1);
    for (std::uint32_t n = 2; n <= 9; ++n) {
        ubrix::array2d<float> a;
        a.resize(n + 1, n);
        // The diagonal is at least n - 1 while the n - 1 other coefficients of a row are each at
        // most 1 in size, so elimination without row exchanges has usable pivots. Column n is
        // never on the diagonal and holds the plain right-hand side.
        for (std::uint32_t r = 0; r < n; ++r)
            for (std::uint32_t c = 0; c <= n; ++c) a.at(c, r) = d(rng) + (r == c ? float(n) : 0.0f);
        ubrix::vector<float> x;
        ASSERT_TRUE(SolveLinearSystem(a, &x));
        ASSERT_EQ(x.size(), n);
        // Substituting x back needs no second solver; the sum is kept in double so that the check
        // adds little error of its own.
        for (std::uint32_t r = 0; r < n; ++r) {
            double lhs = 0;
            for (std::uint32_t c = 0; c < n; ++c) lhs += double(a.at(c, r)) * x[c];
            EXPECT_NEAR(lhs, a.at(n, r), 1e-4) << "n=" << n << " row " << r;
        }
    }
}

}  // namespace
