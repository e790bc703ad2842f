// The 3D mouse's maths: the dead band, the time base in periods with its
// mended bounds, the cap at zoom 64 and the pan3d argument text.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "viewer/navigation/sensor_navigation.h"

namespace {

viewer::SensorReport Report(double x, double y, double z, double period = 10.0) {
    viewer::SensorReport r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.length = std::sqrt(x * x + y * y + z * z);
    r.period = period;
    return r;
}

TEST(SensorStep, ARestRestartsTheTimeBase) {
    unsigned last = 0;
    viewer::Pan3DStep s;
    // First report after a rest: one period, whatever the clock says.
    ASSERT_TRUE(viewer::SensorStep(Report(-3.7, 5.9, 0), 100000, last, &s));
    EXPECT_EQ(s.dx, 3);  // the device's X with the opposite sign, toward zero
    EXPECT_EQ(s.dy, 5);
    EXPECT_EQ(s.factor, 1.0f);
    EXPECT_EQ(last, 100000u);
    // 25 ms later at a 10 ms period: t = 2.5.
    ASSERT_TRUE(viewer::SensorStep(Report(-3.7, 5.9, 0), 100025, last, &s));
    EXPECT_EQ(s.dx, 9);
    EXPECT_EQ(s.dy, 14);
    // No motion: the base rests.
    EXPECT_FALSE(viewer::SensorStep(Report(0, 0, 0), 100030, last, &s));
    EXPECT_EQ(last, 0u);
}

TEST(SensorStep, ElapsedTimeIsCappedAndABadPeriodCountsAsOne) {
    unsigned last = 4294967000u;  // the tick count wraps between the reports
    viewer::Pan3DStep s;
    ASSERT_TRUE(viewer::SensorStep(Report(0, 10, 0, 10.0), 5000, last, &s));
    EXPECT_EQ(s.dy, 100);  // 10 periods at most
    last = 1000;
    ASSERT_TRUE(viewer::SensorStep(Report(0, 10, 0, 0.0), 1003, last, &s));
    EXPECT_EQ(s.dy, 30);  // a period of 0 counts as 1 ms
    last = 1000;
    ASSERT_TRUE(viewer::SensorStep(Report(0, 10, 0, -5.0), 1002, last, &s));
    EXPECT_EQ(s.dy, 20);
}

TEST(SensorStep, TheDeadBandOfTheZoomFactor) {
    struct Case {
        double z;
        float factor;
    };
    // exp(z / 1000) at t = 1.
    const Case cases[] = {{9.9, 1.0f}, {-10.0, 1.0f}, {10.5, std::exp(0.0105f)}, {-10.2, std::exp(-0.0102f)}, {0, 1.0f}};
    for (const Case& c : cases) {
        unsigned last = 0;
        viewer::Pan3DStep s;
        ASSERT_TRUE(viewer::SensorStep(Report(0.2, 0, c.z), 1, last, &s));
        EXPECT_FLOAT_EQ(s.factor, c.factor) << c.z;
    }
}

TEST(Pan3DArguments, CapAtZoom64AndNothingWithoutMotion) {
    std::string args;
    EXPECT_FALSE(viewer::Pan3DArguments(2.0f, {0, 0, 1.0f}, &args));
    // At 64 a zoom-in push only pans; without pan it is nothing.
    EXPECT_FALSE(viewer::Pan3DArguments(64.0f, {0, 0, 1.5f}, &args));
    ASSERT_TRUE(viewer::Pan3DArguments(64.0f, {4, -2, 1.5f}, &args));
    EXPECT_EQ(args, "4 -2 1.000000");
    ASSERT_TRUE(viewer::Pan3DArguments(32.0f, {0, 0, 3.0f}, &args));
    EXPECT_EQ(args, "0 0 2.000000");
    ASSERT_TRUE(viewer::Pan3DArguments(1.0f, {-7, 3, 0.5f}, &args));
    EXPECT_EQ(args, "-7 3 0.500000");
}

TEST(Pan3DArguments, ThePointUnderACommaLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    std::string args;
    const bool moved = viewer::Pan3DArguments(1.0f, {1, 2, 1.25f}, &args);
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(moved);
    EXPECT_EQ(args, "1 2 1.250000");
}

}  // namespace
