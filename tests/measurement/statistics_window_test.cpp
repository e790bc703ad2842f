// The statistics window record: its pixel rectangle, its settings-store form
// and the remembered ranges.
#include <gtest/gtest.h>

#include "measurement/statistics_window.h"
#include "measurement_fixtures.h"

using namespace measurement;

using measurement_test::SettingsFixture;

TEST(StatisticsWindow, CornersInAnyOrderCoverTheSamePixels) {
    // The corners are inclusive and Rect() is half-open, so x 10 to 30 gives x0 10 and x1 31, and
    // the count is 21 * 21 = 441.
    const measurement::PixelRect a = StatisticsWindow{10, 20, 30, 40}.Rect();
    const measurement::PixelRect b = StatisticsWindow{30, 40, 10, 20}.Rect();
    EXPECT_EQ(a.x0, 10);
    EXPECT_EQ(a.y0, 20);
    EXPECT_EQ(a.x1, 31);
    EXPECT_EQ(a.y1, 41);
    EXPECT_EQ(b.x0, a.x0);
    EXPECT_EQ(b.y1, a.y1);
    EXPECT_EQ(a.Count(), 441u);
    EXPECT_EQ((StatisticsWindow{5, 5, 5, 5}.Rect().Count()), 1u);
    EXPECT_FALSE(StatisticsWindow{}.IsSet());
    // One undefined coordinate is enough to make the window unset.
    EXPECT_FALSE((StatisticsWindow{1, 2, 3, UndefinedInt}.IsSet()));
}

TEST(StatisticsWindow, StoreFetchAndRanges) {
    SettingsFixture settings;
    Registrator& s = settings.store();
    StatisticsWindow w;
    w.Fetch(s);  // nothing stored
    EXPECT_FALSE(w.IsSet());
    // With nothing stored the ranges fall back to 20 and 55.
    EXPECT_EQ(StatisticsWindow::FetchXRange(s), 20);
    EXPECT_EQ(StatisticsWindow::FetchYRange(s), 55);

    StatisticsWindow{12, 7, 2, 107}.Store(s);
    w.Fetch(s);
    EXPECT_EQ(w.start_x, 12);
    EXPECT_EQ(w.start_y, 7);
    EXPECT_EQ(w.end_x, 2);
    EXPECT_EQ(w.end_y, 107);
    // The range is a distance, |12 - 2| = 10, whichever corner was stored first.
    EXPECT_EQ(StatisticsWindow::FetchXRange(s), 10);
    EXPECT_EQ(StatisticsWindow::FetchYRange(s), 100);

    // Values stored as floats are truncated toward zero.
    s.StoreFloat("statistics_start_x", -3.75f);
    s.StoreFloat("statistics_end_x", 5.5f);
    w.Fetch(s);
    EXPECT_EQ(w.start_x, -3);
    EXPECT_EQ(w.end_x, 5);
    // The difference is taken on the stored floats and truncated afterwards; the truncated corners
    // -3 and 5 would give 8.
    EXPECT_EQ(StatisticsWindow::FetchXRange(s), 9);  // |-3.75 - 5.5| = 9.25
    EXPECT_TRUE(settings.dialogs().boxes.empty());
}
