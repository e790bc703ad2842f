/*
 * Drives a live Glimmet widget and reads back its scroll bars, offsets, bitmap and screen image.
 * An image and a zoom go in by pointer and value, bar moves come out through OnUserPan, and the
 * owner's answer goes back in through Pan. Shown stands for such an owner: it shows the widget,
 * waits for its exposure and answers each user pan. Canvas drawing reaches the screen through
 * queued paints, so tests that need those delivered run processEvents before they read a pixel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "platform/canvas.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/screen_palette.h"

namespace {

// Neighbouring pixels get different values, so a picture shifted by one pixel shows up in a
// comparison. Pixel (3, 2) is 3 * 211 + 2 * 97 = 827; in row 0 the values first wrap at x = 311,
// where 65621 becomes 85.
ip::RasterImage<unsigned short> Ramp(unsigned w, unsigned h) {
    ip::RasterImage<unsigned short> image;
    image.resize(w, h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) image.at(x, y) = static_cast<unsigned short>((x * 211 + y * 97) % 65536);
    return image;
}

// A failure of a display handler fails the test.
void ReportAsTestFailure(const char*, const std::function<void()>& handler) {
    // The report receives the handler unrun and has to call it itself, so the exception is caught
    // here before it can unwind through Qt's event code.
    try {
        handler();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

struct Shown {
    Glimmet g{nullptr, ReportAsTestFailure};
    // Holds the arguments of each user pan in order. They are distances from the current offset,
    // not positions.
    std::vector<std::pair<int, int>> user_pans;
    Shown(int w, int h) {
        g.resize(w, h);
        g.show();
        // show() only asks for the window, so the wait makes sure it is on screen before a test
        // paints. An ASSERT cannot stand here, because it returns a value-less result and a
        // constructor does not allow that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&g));
        g.OnUserPan = [this](int x, int y) {
            user_pans.push_back({x, y});
            g.Pan(x, y);  // the owner's answer
        };
    }
};

TEST(GlimmetWidget, BarsAppearWithTheImageAndThePaintBoxKeepsTheRest) {
    Shown s(300, 200);
    auto small = Ramp(100, 80);
    s.g.SetImageAndZoom(&small, 1.0f);
    EXPECT_FALSE(s.g.HorizontalScrollBar()->isVisible());
    EXPECT_FALSE(s.g.VerticalScrollBar()->isVisible());
    EXPECT_EQ(s.g.PaintBox()->size(), QSize(300, 200));
    // At zoom 4 the 100 x 80 image becomes 400 x 320 and exceeds the 300 x 200 view both ways, so
    // both bars are needed.
    s.g.SetZoom(4.0f);
    EXPECT_TRUE(s.g.HorizontalScrollBar()->isVisible());
    EXPECT_TRUE(s.g.VerticalScrollBar()->isVisible());
    EXPECT_EQ(s.g.PaintBox()->width() + s.g.VerticalScrollBar()->width(), 300);
    EXPECT_EQ(s.g.PaintBox()->height() + s.g.HorizontalScrollBar()->height(), 200);
    EXPECT_EQ(int(s.g.bitmap.width), s.g.PaintBox()->width());
    EXPECT_EQ(s.g.ScreenImage().size(), s.g.PaintBox()->size());
    const QScrollBar* h = s.g.HorizontalScrollBar();
    // The range ends where the picture's right edge meets the box's. With a bar 16 pixels wide the
    // box has 284, and the maximum is 400 - 284 = 116.
    EXPECT_EQ(h->maximum(), 400 - s.g.PaintBox()->width());
    EXPECT_EQ(h->pageStep(), s.g.PaintBox()->width());
    EXPECT_EQ(h->value(), s.g.offset_x);
    EXPECT_EQ(h->focusPolicy(), Qt::NoFocus);
    s.g.SetZoom(1.0f);
    EXPECT_FALSE(s.g.HorizontalScrollBar()->isVisible());
}

TEST(GlimmetWidget, AUserBarMoveRaisesOneUserPanAndProgramPansNone) {
    Shown s(300, 200);
    auto image = Ramp(1000, 800);
    s.g.SetImageAndZoom(&image, 1.0f);
    s.g.SetImageAndZoom(&image, 1.0f);
    s.g.HorizontalScrollBar()->setValue(40);  // as a drag of the slider does
    EXPECT_EQ(s.user_pans, (std::vector<std::pair<int, int>>{{40, 0}}));
    EXPECT_EQ(s.g.offset_x, 40);
    EXPECT_EQ(s.g.HorizontalScrollBar()->value(), 40);
    // Pans made by the program move the bars too, but must not come back as user pans; otherwise
    // the owner's Pan inside OnUserPan would raise another one.
    s.g.Pan(10, 15);
    s.g.Pan3D(5, 5, 1.5f);
    EXPECT_EQ(s.user_pans.size(), 1u);
    EXPECT_EQ(s.g.HorizontalScrollBar()->value(), s.g.offset_x);
    EXPECT_EQ(s.g.VerticalScrollBar()->value(), s.g.offset_y);
    // Without an owner's answer the view stays where it was.
    s.g.OnUserPan = [&](int x, int y) { s.user_pans.push_back({x, y}); };
    const int before = s.g.offset_y;
    // The pan is the bar's new value less the current offset, here (before + 7) - before = 7.
    s.g.VerticalScrollBar()->setValue(before + 7);
    EXPECT_EQ(s.user_pans.back(), (std::pair<int, int>{0, 7}));
    EXPECT_EQ(s.g.offset_y, before);
}

// The display's handlers report a failure through the report the owner gave,
// so it never reaches the event loop; a display without one cannot be made.
TEST(GlimmetWidget, AHandlersFailureGoesToTheReportItWasGiven) {
    static_assert(!std::is_default_constructible_v<Glimmet>);
    static_assert(!std::is_constructible_v<Glimmet, QWidget*>);
    // An empty report has the right type and gets past the compile-time checks, so it is refused
    // at run time.
    EXPECT_THROW(Glimmet(nullptr, Glimmet::FailureReport{}), std::invalid_argument);

    std::vector<std::string> reported;
    Glimmet g(nullptr, [&](const char* lead_in, const std::function<void()>& handler) {
        EXPECT_EQ(lead_in, nullptr);
        try {
            handler();
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    auto image = Ramp(1000, 800);
    g.resize(300, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.SetImageAndZoom(&image, 1.0f);
    g.OnUserPan = [](int, int) { throw std::runtime_error("pan refused"); };
    g.HorizontalScrollBar()->setValue(40);
    g.OnMouseDown = [](QMouseEvent*, int, int) { throw std::runtime_error("click refused"); };
    // A click is a press and a release; the one expected entry comes from the press.
    QTest::mouseClick(g.PaintBox(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(reported, (std::vector<std::string>{"pan refused", "click refused"}));
}

TEST(GlimmetWidget, ATroughClickMovesHalfAPage) {
    Shown s(300, 200);
    auto image = Ramp(1000, 800);
    s.g.SetImageAndZoom(&image, 1.0f);
    s.g.SetImageAndZoom(&image, 1.0f);
    const int page = s.g.PaintBox()->width();
    // Triggers the slider action directly, so no trough coordinates are needed. The page step
    // equals the box width, yet a step pans by half of it. The range is at least 1000 - 300 = 700,
    // so two steps forward are not cut short.
    s.g.HorizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    s.g.HorizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    s.g.HorizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(s.user_pans, (std::vector<std::pair<int, int>>{{page / 2, 0}, {page / 2, 0}, {-(page / 2), 0}}));
    EXPECT_EQ(s.g.offset_x, page / 2);
}

TEST(GlimmetWidget, TheScreenShowsTheBitmapThroughThePalette) {
    Shown s(120, 90);
    auto image = Ramp(60, 40);
    s.g.latitude_warning = true;
    // The scaled picture is 120 x 80 in a view 90 high, so the comparison also takes in rows
    // outside the picture.
    s.g.SetImageAndZoom(&image, 2.0f);
    const ScreenPalette palette = MakeScreenPalette();
    const QImage shot = s.g.PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(120, 90));
    for (int y = 0; y < 90; y += 7)
        for (int x = 0; x < 120; x += 5)
            ASSERT_EQ(shot.pixel(x, y), palette[s.g.bitmap.at(x, y)]) << x << "," << y;
}

TEST(GlimmetWidget, CanvasDrawsOnTheScreenImageUntilTheNextPaint) {
    Shown s(120, 90);
    auto image = Ramp(60, 40);
    s.g.SetImageAndZoom(&image, 1.0f);
    QApplication::processEvents();
    const QRgb before = s.g.ScreenImage().pixel(10, 10);
    // Xor with white inverts the colour bits, so the pixel changes whatever its grey was. A second
    // line over the first would restore it, which is why each later drawing starts from a fresh
    // picture.
    s.g.canvas->pen = {platform::PenMode::Xor, platform::PenStyle::Solid, platform::ColorWhite, 1};
    s.g.canvas->MoveTo(0, 10);
    s.g.canvas->LineTo(50, 10);
    QApplication::processEvents();  // the canvas's own flush keeps the line
    EXPECT_NE(s.g.ScreenImage().pixel(10, 10), before);
    // No events are processed before the next read, so UpdateVideo has to redraw at once.
    s.g.UpdateVideo();
    EXPECT_EQ(s.g.ScreenImage().pixel(10, 10), before);

    // A repaint someone else asks for before the canvas's own is shown (Qt
    // merges the two) draws the picture afresh, over the line as well: the
    // paint box's update, the control's (as the tool windows ask) or one of
    // a part of the view that takes in the line's area.
    const std::function<void()> repaints[] = {
        [&] { s.g.PaintBox()->update(); },
        [&] { s.g.update(); },
        [&] { s.g.PaintBox()->update(QRect(5, 5, 20, 20)); },
    };
    // Each round ends with the line gone, which leaves the fresh picture the next Xor line needs.
    for (const auto& repaint : repaints) {
        s.g.canvas->MoveTo(0, 10);
        s.g.canvas->LineTo(50, 10);
        repaint();
        QApplication::processEvents();
        EXPECT_EQ(s.g.ScreenImage().pixel(10, 10), before);
    }
    // The canvas's own flush alone still keeps what it drew.
    s.g.canvas->MoveTo(0, 10);
    s.g.canvas->LineTo(50, 10);
    QApplication::processEvents();
    EXPECT_NE(s.g.ScreenImage().pixel(10, 10), before);
    s.g.PaintBox()->repaint();
    EXPECT_EQ(s.g.ScreenImage().pixel(10, 10), before);

    // Overlays drawn in the paint event land on the fresh copy.
    int paints = 0;
    s.g.OnUnbufferedPaint = [&](platform::Canvas* c, const GlimmetRect&) {
        ++paints;
        c->pen = {platform::PenMode::Copy, platform::PenStyle::Solid, platform::ColorRed, 1};
        c->MoveTo(0, 20);
        c->LineTo(50, 20);
    };
    s.g.UpdateVideo();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(s.g.ScreenImage().pixel(10, 20), qRgb(255, 0, 0));
}

TEST(GlimmetWidget, TheControlsOwnUpdateRepaintsThePictureAndItsOverlays) {
    // Tool windows ask for a repaint of the display through QWidget::update.
    Shown s(120, 90);
    auto image = Ramp(60, 40);
    s.g.SetImageAndZoom(&image, 1.0f);
    // Delivers the paints still queued from showing the image, so that those counted below come
    // from update().
    QApplication::processEvents();
    int paints = 0;
    s.g.OnUnbufferedPaint = [&](platform::Canvas*, const GlimmetRect&) { ++paints; };
    s.g.update();
    QApplication::processEvents();
    EXPECT_GT(paints, 0);
}

TEST(GlimmetWidget, OverlayTextsAreKeptUntilAWholePaintDrawsNone) {
    Shown s(160, 120);
    auto image = Ramp(160, 120);
    s.g.SetImageAndZoom(&image, 1.0f);
    QApplication::processEvents();
    bool texts = true;
    s.g.OnUnbufferedPaint = [&](platform::Canvas* c, const GlimmetRect&) {
        if (!texts) return;
        c->brush = {platform::ColorWhite, platform::BrushStyle::Solid};
        c->TextOut(10, 10, "R1: 2.5mm");
        c->TextOut(10, 40, "R2");
    };
    s.g.PaintBox()->repaint();
    const qsizetype kept = s.g.OverlayTextBytes();
    EXPECT_GT(kept, 0);
    // A paint of part of the picture keeps them, texts in it or not.
    texts = false;
    // This part lies away from both texts, so a paint of it without texts cannot tell whether they
    // are gone, and the kept ones must stay.
    s.g.PaintBox()->repaint(QRect(100, 80, 20, 20));
    EXPECT_EQ(s.g.OverlayTextBytes(), kept);
    // The regions gone, the whole picture painted without a text: they go.
    s.g.PaintBox()->repaint();
    EXPECT_EQ(s.g.OverlayTextBytes(), 0);
}

TEST(GlimmetWidget, MousePositionsArriveInDevicePixels) {
    Shown s(120, 90);
    std::vector<std::pair<int, int>> presses;
    s.g.OnMouseDown = [&](QMouseEvent*, int x, int y) { presses.push_back({x, y}); };
    // The press goes to the control, not to its paint box, at a position in logical pixels. At a
    // device scale of 1.5, (30, 40) arrives as (45, 60).
    QTest::mousePress(&s.g, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    const double k = s.g.DeviceScale();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], (std::pair<int, int>{int(30 * k), int(40 * k)}));
}

}  // namespace
