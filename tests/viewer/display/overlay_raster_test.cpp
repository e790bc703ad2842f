// Every region kind drawn twice in exclusive-or on a real raster canvas
// leaves the image as it was, and the copy drawing touches it; regions left
// out for lying outside the visible pixels change nothing on the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <random>
#include <string>
#include <vector>

#include "platform/qt_painter_canvas.h"
#include "viewer/display/overlay_drawing.h"

namespace {

// Draws each region twice in exclusive-or mode through a fresh painter, canvas and display, on a
// newly patterned image for each kind and zoom. The first pass must change the picture and the
// second must bring it back. That only works if both passes touch the same pixels the same number
// of times, so nothing in the drawing may depend on what is already on the image.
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
    // Takes no arguments and so works from the fields, which is why it follows the ends and the
    // width. The line runs 50 across and 25 down, about 55.9 long, so the marks 5 and 30 are both
    // below its length.
    regions[0].profile.PrepareSampling();
    regions[0].profile.mark_a = 5;
    regions[0].profile.mark_b = 30;
    regions[1].kind = measurement::RoiKind::relative_penetrametry;
    // Resets the whole member first, so that fields not assigned below hold defined values.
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
    // Called after the corners and the angle are set; a change to them later needs another call.
    regions[3].anotation.frame.Update();
    regions[4].kind = measurement::RoiKind::circular_anotation;
    regions[4].circ_anotation = {30, 30, 12, "", false};

    // At zoom 8 the 300-pixel screen spans only 37.5 image pixels, so the 50-pixel run of the
    // profile cannot fit and drawing across the edge is covered too.
    for (float zoom : {1.0f, 2.0f, 8.0f}) {
        for (const auto& roi : regions) {
            SCOPED_TRACE(testing::Message() << "kind " << int(roi.kind) << " zoom " << zoom);
            QImage image(300, 300, QImage::Format_RGB32);
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
            const QImage original = image.copy();
            for (int pass = 0; pass < 2; ++pass) {
                QPainter painter(&image);
                platform::PainterCanvas canvas(painter);
                GlimmetModel display;
                display.image = &pixels;
                display.zoom = zoom;
                display.canvas = &canvas;
                overlays::DrawRoiOverlay(roi, &display, platform::PenMode::Xor, platform::ColorRed, "", "");
                // Ends painting inside the pass, because the image is compared while the painter
                // object still exists.
                painter.end();
                if (pass == 0) {
                    // Without this check a drawing that does nothing would pass the test, since
                    // two empty passes also restore the image.
                    EXPECT_FALSE(image == original);
                }
            }
            EXPECT_TRUE(image == original);
        }
    }
}

// A canvas that draws everything it is given and counts its lines.
class UnboundedCanvas : public platform::PainterCanvas {
public:
    using PainterCanvas::PainterCanvas;
    // The second test depends on this empty rectangle causing no region to be left out, which
    // makes this canvas its reference.
    platform::CanvasRect Bounds() const override { return {}; }
    int lines = 0;

protected:
    // Counts only lines that arrive through this virtual call, then hands them on so the picture
    // is still drawn.
    void DrawLine(platform::CanvasPoint from, platform::CanvasPoint to) override {
        ++lines;
        PainterCanvas::DrawLine(from, to);
    }
};

// Keeps the inherited bounds and counts in the same way as UnboundedCanvas, so the two totals can
// be compared.
class CountingCanvas : public platform::PainterCanvas {
public:
    using PainterCanvas::PainterCanvas;
    int lines = 0;

protected:
    void DrawLine(platform::CanvasPoint from, platform::CanvasPoint to) override {
        ++lines;
        PainterCanvas::DrawLine(from, to);
    }
};

// Regions of every kind placed at random on and around a 160 x 120 screen,
// many across its edges, with labels on every other one.
std::vector<measurement::ROI> ScatteredRegions(float zoom, int ox, int oy) {
    // The fixed seed repeats the same regions on each run. The standard leaves the distributions'
    // algorithm open, so another standard library may place them differently.
    std::mt19937 rng(11);
    // Wider than the screen on purpose: 160 of the 681 possible x values and 120 of the 561 y
    // values fall on it, so only about one point in twenty does.
    std::uniform_int_distribution<int> sx(-260, 420), sy(-220, 340), small(0, 24), turn(0, 628);
    // Turns a screen position into an image position, cut towards zero. With zoom 3 and offset 40,
    // screen 100 gives 140 / 3, so 46.
    const auto image_x = [&](int screen) { return int((screen + ox) / zoom); };
    const auto image_y = [&](int screen) { return int((screen + oy) / zoom); };
    std::vector<measurement::ROI> out;
    for (int i = 0; i < 150; ++i) {
        measurement::ROI r;
        const int x = image_x(sx(rng)), y = image_y(sy(rng));
        const int x2 = image_x(sx(rng)), y2 = image_y(sy(rng));
        // 150 regions over five cases give 30 of each kind.
        switch (i % 5) {
        case 0:
            r.kind = measurement::RoiKind::profiling;
            r.profile.start_x = x, r.profile.start_y = y;
            // Ends a third of the way to the second point, which keeps lines short: from 100
            // towards -50 the end is 100 - 150 / 3 = 50.
            r.profile.end_x = x + (x2 - x) / 3, r.profile.end_y = y + (y2 - y) / 3;
            r.profile.width = std::uint16_t(1 + small(rng) % 7);
            r.profile.PrepareSampling();
            r.profile.osd = true;
            // Mark a is 0 to 24 and mark b an even number up to 48, so b may come before a, and
            // either may exceed the line's length.
            r.profile.mark_a = float(small(rng));
            r.profile.mark_b = float(small(rng) * 2);
            break;
        case 1:
            r.kind = measurement::RoiKind::relative_penetrametry;
            r.penetro_data.ref_x = x, r.penetro_data.ref_y = y;
            // Nine of the 25 possible draws are multiples of three, so over a third of the sizes
            // are zero. The second draw happens only otherwise, and may be zero too.
            r.penetro_data.ref_size = std::uint16_t(small(rng) % 3 == 0 ? 0 : small(rng));
            r.penetro_data.mes_x = x + (x2 - x) / 4, r.penetro_data.mes_y = y + (y2 - y) / 4;
            r.penetro_data.mes_size = std::uint16_t(small(rng) % 3 == 0 ? 0 : small(rng));
            r.penetro_data.osd = true;
            break;
        case 2:
            r.kind = measurement::RoiKind::statistics_in_window;
            // The second corner may lie left of or above the first, so reversed windows are drawn
            // as well.
            r.statistics_window = {x, y, x + (x2 - x) / 3, y + (y2 - y) / 3};
            break;
        case 3:
            r.kind = measurement::RoiKind::rectangular_anotation;
            r.anotation.frame.origin = {float(x), float(y)};
            r.anotation.frame.diagonal_corner = {float(x + (x2 - x) / 3), float(y + (y2 - y) / 3)};
            // Gives 0 to 6.28, just short of two pi.
            r.anotation.frame.angle = float(turn(rng)) / 100;
            r.anotation.frame.Update();
            break;
        default:
            r.kind = measurement::RoiKind::circular_anotation;
            // Dividing by the zoom holds the size on screen to 72 at most: at zoom 8 the largest
            // value is 72 / 8 = 9.
            r.circ_anotation = {x, y, int(small(rng) * 3 / zoom), "", false};
            break;
        }
        out.push_back(r);
    }
    return out;
}

TEST(OverlayRaster, RegionsOutsideTheVisiblePixelsAreLeftOutToTheSamePicture) {
    ip::RasterImage<unsigned short> pixels;
    pixels.resize(50, 50);
    struct View {
        float zoom;
        int ox, oy;
    };
    // By the mapping in ScatteredRegions, the 50-pixel image covers x from 0 to 50 in the first
    // view, and from -30 to -5, wholly off the screen, in the second.
    for (const View v : {View{1, 0, 0}, View{0.5f, 30, -20}, View{3, 40, 25}, View{8, 200, 120}}) {
        const std::vector<measurement::ROI> regions = ScatteredRegions(v.zoom, v.ox, v.oy);
        // The whole screen, and the part of a partial repaint (as the display
        // paints it: clipped, and its pixels written straight into the image).
        for (const QRegion& clip : {QRegion(0, 0, 160, 120), QRegion(20, 10, 70, 50) + QRegion(100, 60, 50, 55)}) {
            // Copy hides a pixel painted twice; Xor shows it, so the two canvases must also agree
            // on how often each pixel is touched.
            for (platform::PenMode mode : {platform::PenMode::Copy, platform::PenMode::Xor}) {
                SCOPED_TRACE(testing::Message() << "zoom " << v.zoom << " clip rects " << clip.rectCount()
                                                << " mode " << int(mode));
                QImage all(160, 120, QImage::Format_RGB32);
                for (int y = 0; y < 120; ++y)
                    for (int x = 0; x < 160; ++x) all.setPixel(x, y, qRgb(x & 0xFF, (y * 2) & 0xFF, (x ^ y) & 0xFF));
                QImage culled = all.copy();
                const auto draw = [&](platform::Canvas& canvas) {
                    GlimmetModel display;
                    display.image = &pixels;
                    display.zoom = v.zoom;
                    display.offset_x = v.ox;
                    display.offset_y = v.oy;
                    display.canvas = &canvas;
                    for (std::size_t i = 0; i < regions.size(); ++i) {
                        // Odd regions get a label and every second one of those a value: 1 has
                        // both, 3 only "R3", 2 neither. As 4 and 5 share no factor, each kind
                        // meets each combination.
                        const std::string label = i % 2 ? "R" + std::to_string(i) : std::string();
                        const std::string value = i % 4 == 1 ? "12.5 mm" : std::string();
                        overlays::DrawRoiOverlay(regions[i], &display, mode, platform::ColorBlue, label, value);
                    }
                };
                // Filled in the blocks below and compared after them. Of 900 lines the culled
                // drawing must make fewer than 600; two zero counts fail.
                int drawn_all = 0, drawn_culled = 0;
                {
                    // The block ends the painter before the images are compared; the canvas,
                    // declared later, is destroyed first.
                    QPainter painter(&all);
                    painter.setClipRegion(clip);
                    UnboundedCanvas canvas(painter);
                    draw(canvas);
                    drawn_all = canvas.lines;
                }
                {
                    QPainter painter(&culled);
                    painter.setClipRegion(clip);
                    CountingCanvas canvas(painter, culled, clip);
                    draw(canvas);
                    drawn_culled = canvas.lines;
                }
                EXPECT_TRUE(culled == all);
                // Not a vacuous comparison: many shapes were left out.
                EXPECT_LT(drawn_culled * 3, drawn_all * 2) << drawn_culled << " of " << drawn_all;
            }
        }
    }
}

}  // namespace
