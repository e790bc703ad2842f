// Runs with QT_SCALE_FACTOR=2: the control works in device pixels.
#include <gtest/gtest.h>

#include <QTest>
#include <exception>
#include <functional>

#include "viewer/display/glimmet.h"
#include "viewer/display/screen_palette.h"

namespace {

// A failure of a display handler fails the test.
void ReportAsTestFailure(const char*, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        // A non-fatal failure, so the test goes on after a handler has thrown.
        ADD_FAILURE() << e.what();
    }
}

TEST(GlimmetDevicePixels, ZoomOneShowsOneImagePixelPerDevicePixel) {
    Glimmet g(nullptr, ReportAsTestFailure);
    g.resize(100, 80);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Stops here if the scale factor was not set, since the sizes below hold just for a scale of
    // 2.
    ASSERT_DOUBLE_EQ(g.DeviceScale(), 2.0);
    ip::RasterImage<unsigned short> image;
    image.resize(160, 120);
    // Neighbouring pixels always differ, so smoothing or a shift by one pixel changes the picture.
    for (unsigned y = 0; y < 120; ++y)
        for (unsigned x = 0; x < 160; ++x) image.at(x, y) = ((x + y) % 2) ? 65535 : 0;  // a checkerboard
    g.SetImageAndZoom(&image, 1.0f);
    EXPECT_EQ(g.ControlWidth(), 200);
    EXPECT_EQ(g.ControlHeight(), 160);
    EXPECT_EQ(g.offset_x, (160 - 200) / 2);
    const QImage shot = g.PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(200, 160));
    const ScreenPalette palette = MakeScreenPalette();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // The offset is -20 on both axes, so image pixel 0 lands on device pixel 20, inside
            // the background border.
            const int sx = x - g.offset_x, sy = y - g.offset_y;
            ASSERT_EQ(shot.pixel(sx, sy), palette[(x + y) % 2 ? 252 : 0]) << x << "," << y;
        }
}

}  // namespace
