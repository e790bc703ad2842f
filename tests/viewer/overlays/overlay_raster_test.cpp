// Every region kind drawn twice in exclusive-or on a real raster canvas
// leaves the image as it was, and the copy drawing touches it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/qt_painter_canvas.h"
#include "viewer/overlays/overlay_drawing.h"

namespace {

// Five regions, one of each kind, are drawn at three zooms onto a patterned picture, twice each.
// Exclusive-or is its own inverse, p ^ c ^ c = p, so the second drawing must bring back every
// pixel, provided both passes touch the same pixels with the same colour. The picture is compared
// after the first pass as well as after the second.
TEST(OverlayRaster, XorTwiceRestoresTheImageForEveryKind) {
    ip::RasterImage<unsigned short> pixels;
    pixels.resize(100, 100);
    measurement::ROI regions[5];
    regions[0].kind = measurement::RoiKind::profiling;
    regions[0].profile.start_x = 10;
    regions[0].profile.start_y = 10;
    regions[0].profile.end_x = 60;
    regions[0].profile.end_y = 35;
    regions[0].profile.width = 5;
    // Called once the ends and the width are in place. The line runs 50 across and 25 down, so it
    // is drawn slanted and not along an axis.
    regions[0].profile.PrepareSampling();
    regions[0].profile.mark_a = 5;
    regions[0].profile.mark_b = 30;
    regions[1].kind = measurement::RoiKind::relative_penetrametry;
    // Clears the whole structure, so fields not set below hold no leftovers.
    regions[1].penetro_data = {};
    regions[1].penetro_data.ref_x = 20;
    regions[1].penetro_data.ref_y = 20;
    regions[1].penetro_data.ref_size = 9;
    regions[1].penetro_data.mes_x = 50;
    regions[1].penetro_data.mes_y = 40;
    regions[1].penetro_data.mes_size = 5;
    regions[2].kind = measurement::RoiKind::statistics_in_window;
    regions[2].statistics_window = {5, 5, 40, 30};
    regions[3].kind = measurement::RoiKind::rectangular_anotation;
    regions[3].anotation.frame.origin = {10, 10};
    regions[3].anotation.frame.diagonal_corner = {40, 30};
    regions[3].anotation.frame.angle = 0.3f;
    // Follows the corners and the angle, so the frame is brought up to date with all three.
    regions[3].anotation.frame.Update();
    regions[4].kind = measurement::RoiKind::circular_anotation;
    regions[4].circ_anotation = {30, 30, 12, "", false};

    // At zoom 8 a coordinate of 60 lands near 480, outside the 300 pixel canvas, so drawings cut
    // off at the edge are covered too.
    for (float zoom : {1.0f, 2.0f, 8.0f}) {
        for (const auto& roi : regions) {
            SCOPED_TRACE(testing::Message() << "kind " << int(roi.kind) << " zoom " << zoom);
            QImage image(300, 300, QImage::Format_RGB32);
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
            const QImage original = image.copy();
            for (int pass = 0; pass < 2; ++pass) {
                // Painter, canvas and scope are made anew for each pass, so the second drawing
                // inherits no state from the first.
                QPainter painter(&image);
                platform::PainterCanvas canvas(painter);
                GlimmetModel scope;
                scope.image = &pixels;
                scope.zoom = zoom;
                scope.canvas = &canvas;
                overlays::DrawRoiOverlay(roi, &scope, platform::PenMode::Xor, platform::ColorRed, "", "");
                // Ends the painting before the image is read; the painter's destructor would come
                // too late for the comparison below.
                painter.end();
                if (pass == 0) {
                    // Guards against an empty success: a drawing that painted nothing would also
                    // leave the image as it was.
                    EXPECT_FALSE(image == original);
                }
            }
            EXPECT_TRUE(image == original);
        }
    }
}

}  // namespace
