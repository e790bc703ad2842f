// The QPainter canvas keeps the Windows pixel rules: a line covers its start
// and not its end, XOR drawn twice restores the surface, boxes leave out their
// right and bottom edge, and a solid brush fills the gaps of styled pens.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QFont>
#include <QFontMetrics>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt_painter_canvas.h"

namespace {

using platform::BrushStyle;
using platform::PainterCanvas;
using platform::PenMode;
using platform::PenStyle;

const QRgb kWhite = 0xFFFFFFFF;
const QRgb kBlack = 0xFF000000;

QImage WhiteImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void Paint(QImage& image, const std::function<void(PainterCanvas&)>& draw) {
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    draw(canvas);
}

int CountNot(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != colour;
    return n;
}

TEST(PainterCanvas, LineCoversItsStartAndNotItsEndInEveryDirection) {
    struct Case { int x1, y1, x2, y2; };
    const Case cases[] = {
        {5, 10, 15, 10}, {15, 10, 5, 10}, {10, 5, 10, 15}, {10, 15, 10, 5},  // axis lines both ways
        {2, 3, 12, 8},   {12, 8, 2, 3},   {3, 2, 8, 12},   {8, 12, 3, 2},    // shallow and steep
        {2, 18, 12, 13}, {13, 2, 18, 12}, {4, 4, 14, 14},  {14, 14, 4, 4},   // rising, diagonal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        QImage image = WhiteImage(20, 20);
        Paint(image, [&](PainterCanvas& canvas) {
            canvas.MoveTo(c.x1, c.y1);
            canvas.LineTo(c.x2, c.y2);
        });
        EXPECT_EQ(image.pixel(c.x1, c.y1), kBlack);
        EXPECT_EQ(image.pixel(c.x2, c.y2), kWhite);
        EXPECT_EQ(CountNot(image, kWhite), std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)));
    }
}

TEST(PainterCanvas, ZeroLengthLineAndLinesOffTheImageDrawNothingWrong) {
    QImage image = WhiteImage(20, 20);
    Paint(image, [](PainterCanvas& canvas) {
        canvas.MoveTo(7, 7);
        canvas.LineTo(7, 7);
    });
    EXPECT_EQ(CountNot(image, kWhite), 0);

    // A line far beyond the image is clipped, not walked pixel by pixel.
    Paint(image, [](PainterCanvas& canvas) {
        canvas.MoveTo(-2000000000, 5);
        canvas.LineTo(2000000000, 5);
    });
    EXPECT_EQ(CountNot(image, kWhite), 20);
    EXPECT_EQ(image.pixel(0, 5), kBlack);
    EXPECT_EQ(image.pixel(19, 5), kBlack);
}

TEST(PainterCanvas, XorTwiceRestoresTheImageAndClosedOutlinesCoverEachPixelOnce) {
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 0xFF));
    const QImage original = image.copy();

    const auto outlines = [](PainterCanvas& canvas) {
        canvas.pen.mode = PenMode::Xor;
        canvas.pen.color = platform::ColorWhite;
        canvas.brush.style = BrushStyle::Clear;
        canvas.MoveTo(3, 3);
        canvas.LineTo(20, 3);
        canvas.LineTo(20, 15);
        canvas.LineTo(3, 15);
        canvas.LineTo(3, 3);
        canvas.Polyline({{25, 5}, {35, 10}, {28, 25}, {25, 5}});
        canvas.Ellipse(5, 17, 22, 29);
    };
    Paint(image, outlines);
    // Every corner of the rectangle is inverted exactly once.
    for (const QPoint corner : {QPoint(3, 3), QPoint(20, 3), QPoint(20, 15), QPoint(3, 15)}) {
        SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
        EXPECT_EQ(image.pixel(corner), original.pixel(corner) ^ 0x00FFFFFF);
    }
    EXPECT_EQ(image.pixel(25, 5), original.pixel(25, 5) ^ 0x00FFFFFF);
    Paint(image, outlines);
    EXPECT_TRUE(image == original);
}

TEST(PainterCanvas, BoxesLeaveOutTheirRightAndBottomEdge) {
    QImage image = WhiteImage(30, 30);
    Paint(image, [](PainterCanvas& canvas) {
        canvas.brush.style = BrushStyle::Clear;
        canvas.Rectangle(2, 2, 10, 12);
        canvas.Ellipse(14, 14, 24, 24);
    });
    EXPECT_EQ(image.pixel(2, 2), kBlack);
    EXPECT_EQ(image.pixel(9, 11), kBlack);
    EXPECT_EQ(image.pixel(10, 11), kWhite);
    EXPECT_EQ(image.pixel(9, 12), kWhite);
    int left = 100, right = -1, top = 100, bottom = -1;
    for (int y = 13; y < 30; ++y)
        for (int x = 13; x < 30; ++x)
            if (image.pixel(x, y) != kWhite) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 14);
    EXPECT_EQ(right, 23);
    EXPECT_EQ(top, 14);
    EXPECT_EQ(bottom, 23);
}

TEST(PainterCanvas, SolidBrushPaintsTheGapsOfStyledPensAndClearBrushKeepsThem) {
    const QRgb blue = qRgb(0, 0, 255);
    for (const BrushStyle brush : {BrushStyle::Solid, BrushStyle::Clear}) {
        for (const PenStyle style : {PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot, PenStyle::DashDotDot}) {
            SCOPED_TRACE(testing::Message() << "brush " << int(brush) << " style " << int(style));
            QImage image(60, 3, QImage::Format_RGB32);
            image.fill(blue);
            Paint(image, [&](PainterCanvas& canvas) {
                canvas.pen.style = style;
                canvas.brush.style = brush;
                canvas.brush.color = platform::ColorWhite;
                canvas.MoveTo(0, 1);
                canvas.LineTo(60, 1);
            });
            int pen = 0, gap = 0, untouched = 0;
            for (int x = 0; x < 60; ++x) {
                const QRgb p = image.pixel(x, 1);
                pen += p == kBlack;
                gap += p == kWhite;
                untouched += p == blue;
            }
            EXPECT_EQ(image.pixel(0, 1), kBlack);
            EXPECT_GT(pen, 0);
            if (brush == BrushStyle::Solid) {
                EXPECT_EQ(pen + gap, 60);
                EXPECT_GT(gap, 0);
            } else {
                EXPECT_EQ(pen + untouched, 60);
                EXPECT_GT(untouched, 0);
            }
        }
    }
}

TEST(PainterCanvas, ClearPenDrawsNoLine) {
    QImage image = WhiteImage(20, 20);
    Paint(image, [](PainterCanvas& canvas) {
        canvas.pen.style = PenStyle::Clear;
        canvas.MoveTo(1, 1);
        canvas.LineTo(15, 9);
    });
    EXPECT_EQ(CountNot(image, kWhite), 0);
}

}  // namespace

namespace {

// A polyline covers the pixels of the same points joined by LineTo, also when
// it is batched (solid copy pen) and when it leaves the image.
TEST(PainterCanvas, PolylineCoversThePixelsOfItsLines) {
    const std::vector<platform::CanvasPoint> points = {{2, 2},   {2, 30},  {2, 10},  {3, 10},  {3, 40},  {3, 5},
                                                       {10, 5},  {10, 5},  {4, 5},   {20, 33}, {20, -9}, {45, -9},
                                                       {45, 60}, {30, 20}, {30, 21}, {31, 21}, {-5, 21}};
    for (PenStyle style : {PenStyle::Solid, PenStyle::Dot}) {
        SCOPED_TRACE(int(style));
        QImage lines = WhiteImage(40, 40), batched = WhiteImage(40, 40);
        Paint(lines, [&](PainterCanvas& c) {
            c.pen.style = style;
            c.MoveTo(points[0].x, points[0].y);
            for (std::size_t i = 1; i < points.size(); ++i) c.LineTo(points[i].x, points[i].y);
        });
        Paint(batched, [&](PainterCanvas& c) {
            c.pen.style = style;
            c.Polyline(points);
        });
        EXPECT_GT(CountNot(lines, kWhite), 0);
        EXPECT_EQ(lines, batched);
    }
}

}  // namespace

namespace {

// A picture with a different colour in every pixel, so that exclusive-or and
// gap pixels show wherever they land.
QImage Pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF));
    return image;
}

// draw on a pattern, through the painter and straight into the image, within
// each clip, with a one-pixel pen in copy, exclusive-or and a mode that goes
// through the painter, in several styles, over solid and clear brushes: the
// two pictures are the same.
void ExpectStraightAsThroughThePainter(int width, int height, const std::vector<QRegion>& clips,
                                       const std::function<void(PainterCanvas&)>& draw) {
    for (const QRegion& clip : clips) {
        for (PenMode mode : {PenMode::Copy, PenMode::Xor, PenMode::NotXor}) {
            for (PenStyle style : {PenStyle::Solid, PenStyle::Dot, PenStyle::Dash, PenStyle::DashDotDot}) {
                for (BrushStyle brush : {BrushStyle::Solid, BrushStyle::Clear}) {
                    SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " style " << int(style) << " brush "
                                                    << int(brush) << " clip rects " << clip.rectCount());
                    QImage through = Pattern(width, height), direct = through.copy();
                    const auto styled = [&](PainterCanvas& canvas) {
                        canvas.pen = {mode, style, 0x3080F0, 1};
                        canvas.brush = {0x10E020, brush};
                        draw(canvas);
                    };
                    {
                        QPainter painter(&through);
                        painter.setClipRegion(clip);
                        PainterCanvas canvas(painter);
                        styled(canvas);
                    }
                    {
                        QPainter painter(&direct);
                        painter.setClipRegion(clip);
                        PainterCanvas canvas(painter, direct, clip);
                        styled(canvas);
                    }
                    EXPECT_TRUE(direct == through);
                }
            }
        }
    }
}

TEST(PainterCanvas, LinesWrittenStraightIntoTheImageCoverTheSamePixelsAsThroughThePainter) {
    // Lines in every direction and slope, some far off the image, some on
    // its edges; within the image, one rectangle inside it and two rectangles.
    std::vector<std::pair<platform::CanvasPoint, platform::CanvasPoint>> lines;
    for (int k = 0; k < 40; ++k) {
        const int a = (k * 37) % 130 - 15, b = (k * 53) % 110 - 15, c = (k * 71) % 150 - 25, d = (k * 29) % 120 - 10;
        lines.push_back({{a, b}, {c, d}});
    }
    lines.push_back({{-2000000000, 40}, {2000000000, 41}});
    lines.push_back({{0, 0}, {119, 0}});
    lines.push_back({{119, 99}, {119, -5}});
    lines.push_back({{10, 10}, {11, 80}});
    // Rows and columns both ways, across the clip's edges, far off and one pixel long.
    lines.push_back({{100, 70}, {3, 70}});
    lines.push_back({{-2000000000, 30}, {2000000000, 30}});
    lines.push_back({{25, 7}, {25, 93}});
    lines.push_back({{60, 2000000000}, {60, -2000000000}});
    lines.push_back({{5, 45}, {6, 45}});
    lines.push_back({{40, 52}, {40, 51}});
    lines.push_back({{3, 120}, {3, -20}});
    const std::vector<QRegion> clips = {QRegion(0, 0, 120, 100), QRegion(15, 12, 70, 60),
                                        QRegion(10, 5, 50, 40) + QRegion(70, 50, 40, 45)};
    for (const QRegion& clip : clips) {
        QImage image = Pattern(120, 100);
        QPainter painter(&image);
        painter.setClipRegion(clip);
        const PainterCanvas canvas(painter, image, clip);
        const QRect b = clip.boundingRect();
        EXPECT_EQ(canvas.Bounds(), (platform::CanvasRect{b.left(), b.top(), b.right() + 1, b.bottom() + 1}));
    }
    ExpectStraightAsThroughThePainter(120, 100, clips, [&](PainterCanvas& canvas) {
        for (const auto& [p, q] : lines) {
            canvas.MoveTo(p.x, p.y);
            canvas.LineTo(q.x, q.y);
        }
    });
}

TEST(PainterCanvas, OutlinesWrittenStraightIntoTheImageCoverTheSamePixelsAsThroughThePainter) {
    // Circles and ellipses of many sizes at many places, some across the
    // clip's or the image's edges (drawn through the painter); within a clip
    // of two rectangles and without one.
    std::vector<std::array<int, 4>> boxes;
    for (int k = 0; k < 36; ++k) {
        const int x = (k * 37) % 150 - 10, y = (k * 53) % 110 - 10, w = 2 + (k * 11) % 45, h = k % 3 == 0 ? w : 2 + (k * 7) % 40;
        boxes.push_back({x, y, x + w, y + h});
    }
    boxes.push_back({30, 30, 71, 71});
    boxes.push_back({31, 29, 70, 68});
    boxes.push_back({100, 20, 101, 21});
    ExpectStraightAsThroughThePainter(
        160, 120, {QRegion(0, 0, 160, 120), QRegion(10, 5, 70, 60) + QRegion(85, 50, 70, 65)},
        [&](PainterCanvas& canvas) {
            for (const auto& b : boxes) canvas.Ellipse(b[0], b[1], b[2], b[3]);
        });
}

}  // namespace

namespace {

TEST(PainterCanvas, TextsThroughKeptLayoutsMeasureAsThePainterAndDrawInTheirColours) {
    QImage plain = WhiteImage(200, 60), kept = WhiteImage(200, 60);
    platform::TextLayouts layouts;
    const std::string text = "R12: 1.5 mm";
    std::int32_t plain_width = 0, plain_height = 0;
    {
        QPainter painter(&plain);
        PainterCanvas canvas(painter);
        plain_width = canvas.TextWidth(text);
        plain_height = canvas.TextHeight(text);
        canvas.brush = {0xFFFFFF, BrushStyle::Solid};
        canvas.font_color = 0x0000FF;
        canvas.TextOut(20, 10, text);
    }
    ASSERT_GT(plain_width, 0);
    const auto ink_in_box = [&](const QImage& image, QRgb ink) {
        int n = 0;
        for (int y = 10; y < 10 + plain_height; ++y)
            for (int x = 20; x < 20 + plain_width; ++x) {
                const QRgb p = image.pixel(x, y);
                // Red or blue enough to be the glyphs, not the white box.
                n += (ink == qRgb(255, 0, 0) ? qGreen(p) < 128 && qRed(p) > 200 : qGreen(p) < 128 && qBlue(p) > 200);
            }
        return n;
    };
    for (int pass = 0; pass < 2; ++pass) {  // the second pass draws the kept picture
        QPainter painter(&kept);
        PainterCanvas canvas(painter);
        canvas.UseTextLayouts(&layouts);
        EXPECT_EQ(canvas.TextWidth(text), plain_width);
        EXPECT_EQ(canvas.TextHeight(text), plain_height);
        canvas.brush = {0xFFFFFF, BrushStyle::Solid};
        canvas.font_color = 0x0000FF;
        canvas.TextOut(20, 10, text);
    }
    EXPECT_GT(ink_in_box(kept, qRgb(255, 0, 0)), 10);
    EXPECT_NEAR(ink_in_box(kept, qRgb(255, 0, 0)), ink_in_box(plain, qRgb(255, 0, 0)), 3);
    // Nothing outside the box and its margin.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (x < 20 - 3 || x >= 20 + plain_width + 3 || y < 10 - 3 || y >= 10 + plain_height + 3) {
                ASSERT_EQ(kept.pixel(x, y), kWhite) << x << "," << y;
            }
    {  // in another colour the text is drawn anew
        QPainter painter(&kept);
        PainterCanvas canvas(painter);
        canvas.UseTextLayouts(&layouts);
        canvas.brush = {0xFFFFFF, BrushStyle::Solid};
        canvas.font_color = 0xFF0000;
        canvas.TextOut(20, 10, text);
    }
    EXPECT_EQ(ink_in_box(kept, qRgb(255, 0, 0)), 0);
    EXPECT_GT(ink_in_box(kept, qRgb(0, 0, 255)), 10);
    {  // a larger font starts the layouts afresh
        QPainter painter(&kept);
        QFont big = painter.font();
        big.setPixelSize(40);
        painter.setFont(big);
        PainterCanvas canvas(painter);
        canvas.UseTextLayouts(&layouts);
        EXPECT_GT(canvas.TextWidth(text), plain_width);
        EXPECT_EQ(canvas.TextWidth(text), QFontMetrics(big).horizontalAdvance(QString::fromStdString(text)));
    }
}

TEST(PainterCanvas, TextsBlendedStraightIntoTheImageMatchThePaintersPictures) {
    // Texts over a pattern: through the painter's kept pictures and blended
    // straight into the image from their coverage masks, in two colour
    // pairs (the second reusing the masks), within a clip of two rectangles
    // and without one, some across the clip's and the image's edges. The
    // two differ by a blending rounding at most; outside the texts' boxes
    // and margins nothing changes.
    const std::vector<std::pair<platform::CanvasPoint, std::string>> texts = {
        {{20, 10}, "R12: 1.5 mm"}, {{-15, 40}, "gyp|Q"}, {{100, 90}, "R7 (M: 0.25)"},
        {{55, -6}, "W"}, {{8, 60}, "0123456789"}, {{-2000000000, 30}, "far"}};
    const QRegion clips[] = {QRegion(0, 0, 160, 100), QRegion(10, 5, 60, 40) + QRegion(75, 50, 80, 45)};
    const std::pair<platform::Color, platform::Color> colours[] = {{0x0000FF, 0xFFFFFF}, {0x30A010, 0x202020}};
    platform::TextLayouts kept_pictures, kept_masks;
    for (const QRegion& clip : clips) {
        for (const auto& [ink, paper] : colours) {
            SCOPED_TRACE(testing::Message() << "ink " << ink << " clip rects " << clip.rectCount());
            const QImage before = Pattern(160, 100);
            QImage through = before.copy(), direct = before.copy();
            const auto draw = [&](PainterCanvas& canvas) {
                canvas.brush = {paper, BrushStyle::Solid};
                canvas.font_color = ink;
                for (const auto& [at, text] : texts) canvas.TextOut(at.x, at.y, text);
            };
            for (int pass = 0; pass < 2; ++pass) {  // the second pass draws what was kept
                {
                    QPainter painter(&through);
                    painter.setClipRegion(clip);
                    PainterCanvas canvas(painter);
                    canvas.UseTextLayouts(&kept_pictures);
                    draw(canvas);
                }
                {
                    QPainter painter(&direct);
                    painter.setClipRegion(clip);
                    PainterCanvas canvas(painter, direct, clip);
                    canvas.UseTextLayouts(&kept_masks);
                    draw(canvas);
                }
            }
            int largest = 0, changed = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 160; ++x) {
                    const QRgb a = through.pixel(x, y), b = direct.pixel(x, y);
                    largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                    changed += b != before.pixel(x, y);
                    if (!clip.contains(QPoint(x, y))) {
                        ASSERT_EQ(b, before.pixel(x, y)) << x << "," << y;
                    }
                }
            EXPECT_LE(largest, 1);
            EXPECT_GT(changed, 500);
            EXPECT_TRUE(kept_masks.Used());
        }
    }
    EXPECT_GT(kept_masks.PictureBytes(), 0);
    kept_masks.Clear();
    EXPECT_EQ(kept_masks.PictureBytes(), 0);
}

TEST(PainterCanvas, MasksKeptWithinTheirShareMakeRoomAndStillDrawTheirTexts) {
    // A share of nine masks: six texts take six, a second six get three
    // and draw the others through the painter; a paint later the first six
    // (drawn two paints ago) give their room back, the three kept are moved
    // together and the others get theirs. Every paint draws the texts as
    // the painter's pictures do, to one level of blending rounding.
    const auto texts = [](char set) {
        std::vector<std::string> v;
        for (int i = 0; i < 6; ++i) v.push_back(std::string(1, set) + std::to_string(i) + "m");
        return v;
    };
    qsizetype share = 0;
    {
        QImage image = WhiteImage(8, 8);
        QPainter painter(&image);
        platform::TextLayouts probe;
        probe.SetFont(painter.font());
        const std::vector<std::string> a = texts('A'), b = texts('B');
        for (const std::string& t : {a[0], a[1], a[2], a[3], a[4], a[5], b[0], b[1], b[2]})
            share += qsizetype(probe.MaskWidth(probe.Of(t)) * probe.MaskHeight());
    }
    const qsizetype kShare = share;
    platform::TextLayouts small(kShare), pictures;
    const auto paint = [&](platform::TextLayouts& layouts, bool direct, const std::vector<std::string>& drawn) {
        QImage image = WhiteImage(140, 200);
        QPainter painter(&image);
        const QRegion all(0, 0, 140, 200);
        PainterCanvas canvas = direct ? PainterCanvas(painter, image, all) : PainterCanvas(painter);
        canvas.UseTextLayouts(&layouts);
        canvas.brush = {0xE0E0E0, BrushStyle::Solid};
        canvas.font_color = 0x0000FF;
        for (std::size_t i = 0; i < drawn.size(); ++i) canvas.TextOut(10 + int(i % 2) * 60, 8 + int(i) * 30, drawn[i]);
        painter.end();
        return image;
    };
    int paints = 0;
    for (char set : {'A', 'B', 'B', 'B', 'A'}) {
        SCOPED_TRACE(testing::Message() << "paint " << ++paints);
        const QImage direct = paint(small, true, texts(set)), through = paint(pictures, false, texts(set));
        int largest = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = direct.pixel(x, y), b = through.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(largest, 1);
        EXPECT_GT(small.PictureBytes(), 0);
        EXPECT_LE(small.PictureBytes(), kShare);
    }
}

}  // namespace
