// The profiler's plot on the recording canvas (fixed text metrics: 6 pixels a
// character, 13 high), the plot mouse and the plot range fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/rounding.h"
#include "profiler_fixture.h"
#include "support/recording_canvas.h"
#include "viewer/profiler/profiler_plot.h"

namespace {

using namespace profiler_test;
using platform::RecordingCanvas;
using profiler::PlotButton;

// With these sizes the plot runs from y = 25 down to y = 275, which is 250 pixels, and its right
// edge is at 558. The left edge is not a constant, as it depends on the width of the range labels.
constexpr int kW = 570, kH = 300;
// The layout of the fixed metrics: th 13, g 6.
constexpr int kTop = 2 * 6 + 13, kBottom = kH - 2 * 6 - 13, kRight = kW - 2 * 6;
constexpr int kLabelTop = kBottom + 6;

// Painting also stores plot_left, plot_right and x_step in the model. Tests read them after this
// call, and the plot mouse relies on them to turn a pixel into a sample.
RecordingCanvas Paint(ProfilerFixture& f, int w = kW, int h = kH) {
    RecordingCanvas c;
    f.model.PaintPlot(c, w, h);
    return c;
}

// Dotted lines are the grid and solid red ones the curve, so the pen alone tells the shapes apart.
// The frame and the marker lines match neither test.
bool IsGrid(const RecordingCanvas::Shape& s) {
    return s.kind == RecordingCanvas::Kind::Line && s.pen.style == platform::PenStyle::Dot;
}
bool IsRed(const RecordingCanvas::Shape& s) {
    return s.kind == RecordingCanvas::Kind::Line && s.pen.style == platform::PenStyle::Solid &&
           s.pen.color == platform::ColorRed;
}

// The x of each vertical grid line, the y of each horizontal one.
std::vector<int> GridX(const RecordingCanvas& c) {
    std::vector<int> out;
    for (const auto& s : c.shapes)
        if (IsGrid(s) && s.a.x == s.b.x) out.push_back(s.a.x);
    return out;
}
std::vector<int> GridY(const RecordingCanvas& c) {
    std::vector<int> out;
    for (const auto& s : c.shapes)
        if (IsGrid(s) && s.a.y == s.b.y) out.push_back(s.a.y);
    return out;
}
// The texts whose top is at y, left to right as drawn.
std::vector<std::string> TextsAt(const RecordingCanvas& c, int y) {
    std::vector<std::string> out;
    for (const auto& s : c.shapes)
        if (s.kind == RecordingCanvas::Kind::Text && s.a.y == y) out.push_back(s.text);
    return out;
}
// The pointer leads into the canvas's own shape list, so it must not be used after that canvas is
// painted anew or destroyed. Red below hands out pointers of the same sort.
const RecordingCanvas::Shape* FindText(const RecordingCanvas& c, const std::string& text) {
    for (const auto& s : c.shapes)
        if (s.kind == RecordingCanvas::Kind::Text && s.text == text) return &s;
    return nullptr;
}
std::vector<const RecordingCanvas::Shape*> Red(const RecordingCanvas& c) {
    std::vector<const RecordingCanvas::Shape*> out;
    for (const auto& s : c.shapes)
        if (IsRed(s)) out.push_back(&s);
    return out;
}

// An image of size w x h with pixel (x, y) = a + b x + c y.
void Ramp(ProfilerFixture& f, std::uint32_t w, std::uint32_t h, int a, int b, int c) {
    // Call this before Bind or Recalculate, which sample the image. The cast wraps beyond 16 bits,
    // so the parameters must keep each pixel within 0 to 65535.
    f.image.resize(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            f.image.data[std::size_t(y) * w + x] = static_cast<unsigned short>(a + b * int(x) + c * int(y));
}

TEST(ProfilerPlot, LayoutFrameAndZeroLabel) {
    ProfilerFixture f;
    f.Bind();  // values 105 ... 1095: "1095" is the wider range label
    RecordingCanvas c = Paint(f);
    // Four characters of 6 pixels for "1095" and two gaps of 6 put the left edge at 36.
    EXPECT_EQ(f.model.plot_left, 4 * 6 + 2 * 6);
    EXPECT_EQ(f.model.plot_right, kRight);
    const int l = f.model.plot_left;
    // White background, then the frame from the bottom left corner round.
    ASSERT_GE(c.shapes.size(), 6u);
    const std::vector<std::string> outline = c.Outline();
    EXPECT_EQ(outline[0], "rect 0,0 570,300");
    EXPECT_EQ(c.shapes[0].brush.color, platform::ColorWhite);
    const std::vector<std::string> frame(outline.begin() + 1, outline.begin() + 5);
    const auto pt = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    EXPECT_EQ(frame, (std::vector<std::string>{"line " + pt(l, kBottom) + " " + pt(l, kTop),
                                               "line " + pt(l, kTop) + " " + pt(kRight, kTop),
                                               "line " + pt(kRight, kTop) + " " + pt(kRight, kBottom),
                                               "line " + pt(kRight, kBottom) + " " + pt(l, kBottom)}));
    // The "0" is centred under the left edge: half of its 6 pixels is the 3 taken from l.
    EXPECT_EQ(outline[5], "text " + pt(l - 3, kLabelTop) + " 0");
    const auto* caption = FindText(c, "gv (grey value)");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->a, (platform::CanvasPoint{6, kTop - 6 - 13}));
    // A hundred samples have 99 intervals, so the step is 522 / 99, about 5.27 pixels, and the
    // last sample falls on the right edge.
    EXPECT_FLOAT_EQ(f.model.x_step, float(kRight - l) / 99);
}

TEST(ProfilerPlot, NoCurveWithoutTwoValues) {
    ProfilerFixture f;
    RecordingCanvas none = Paint(f);  // nothing bound
    // A step of -1 marks a plot without a curve, which the mouse handlers take as a reason to do
    // nothing.
    EXPECT_EQ(f.model.x_step, -1);
    // The background, four frame lines and the "0" make six.
    EXPECT_EQ(none.shapes.size(), 6u);  // background, frame, "0"
    f.Bind();
    // Start and end coincide, which is still a valid line of one sample, but one value has no
    // interval to draw.
    ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 10, 5);  // one sample
    f.model.Recalculate();
    ASSERT_EQ(f.model.values.size(), 1u);
    EXPECT_EQ(Paint(f).shapes.size(), 6u);
    EXPECT_EQ(f.model.x_step, -1);
}

TEST(ProfilerPlot, TwoValuesSpanThePlot) {
    ProfilerFixture f;
    ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 11, 5);  // 105 and 115
    f.model.ShowRepresentation(profiler::kFirstOrder);
    f.Bind();
    RecordingCanvas c = Paint(f);
    const int l = f.model.plot_left;
    // Two samples share one interval, so the step is the full width of the plot.
    EXPECT_EQ(f.model.x_step, kRight - l);
    auto red = Red(c);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0]->a, (platform::CanvasPoint{l, kBottom}));
    EXPECT_EQ(red[0]->b, (platform::CanvasPoint{kRight, kTop}));
    // The staircase steps halfway.
    f.model.ShowRepresentation(profiler::kZeroOrder);
    c = Paint(f);
    // In zero order a value holds until halfway to the next sample, so the two values give a flat
    // half, a riser at the middle and another flat half.
    const int mid = RoundHalfUp(l + (kRight - l) / 2.0);
    std::vector<std::string> lines;
    for (const auto* s : Red(c))
        lines.push_back(std::to_string(s->a.x) + "," + std::to_string(s->a.y) + " " + std::to_string(s->b.x) + "," +
                        std::to_string(s->b.y));
    const auto pt = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    EXPECT_EQ(lines, (std::vector<std::string>{pt(l, kBottom) + " " + pt(mid, kBottom),
                                               pt(mid, kBottom) + " " + pt(mid, kTop),
                                               pt(mid, kTop) + " " + pt(kRight, kTop)}));
}

TEST(ProfilerPlot, PositionAxisInPixelsAndMillimetres) {
    ProfilerFixture f;
    ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 110, 5);  // 101 samples, s = 1
    f.Bind();
    RecordingCanvas c = Paint(f);
    const int l = f.model.plot_left;
    // The last value is 105 + 100 * 10 = 1105, still four characters wide. The step is then 522 /
    // 100 = 5.22 pixels.
    ASSERT_EQ(l, 36);  // "1105"
    // 5.22 pixels a sample, ticks every 10 samples; no label within 1.5 unit widths of the right edge.
    EXPECT_EQ(TextsAt(c, kLabelTop),
              (std::vector<std::string>{"0", "10", "20", "30", "40", "50", "60", "70", "80", "  pixel"}));
    std::vector<int> ticks;
    // The tick at sample 90 keeps its grid line although its label is dropped: "  pixel" is 42
    // pixels wide, so labels end 63 pixels before the edge, at 495, and tick 90 sits at 506. Tick
    // 100 coincides with the frame and gets no line.
    for (int j = 1; j <= 9; ++j) ticks.push_back(RoundHalfUp(l + j * 52.2));
    std::vector<int> vertical = GridX(c);
    EXPECT_EQ(vertical, ticks);
    const auto* unit = FindText(c, "  pixel");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->a.x, kRight - 7 * 6);

    // At 0.1 mm a pixel, ten samples are 1 mm, so the ticks stay where they were and just the
    // texts change. The shorter "  mm" reserves 36 pixels instead of 63, which lets the ninth
    // label back in.
    f.host.pixel_size = 0.1f;
    c = Paint(f);
    EXPECT_EQ(TextsAt(c, kLabelTop), (std::vector<std::string>{"0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0",
                                                               "8.0", "9.0", "  mm"}));
    EXPECT_EQ(GridX(c), ticks);
}

TEST(ProfilerPlot, DiagonalLinesSpaceSamplesByTheLongerAxis) {
    ProfilerFixture f;
    Ramp(f, 64, 64, 100, 0, 0);
    // The longer axis has 40 steps, hence 41 samples, over a length of sqrt(30 * 30 + 40 * 40) =
    // 50 pixels: 50 / 40 = 1.25 pixels a sample, or 0.125 mm at 0.1 mm a pixel.
    ProfilerFixture::SetLine(f.host.regions[0], 0, 0, 30, 40);  // 41 samples, 1.25 pixels apart
    f.host.pixel_size = 0.1f;
    f.Bind();
    ASSERT_EQ(f.model.values.size(), 41u);
    RecordingCanvas c = Paint(f);
    // 1 mm is 8 samples of 0.125 mm.
    const std::vector<int> grid = GridX(c);
    ASSERT_FALSE(grid.empty());
    EXPECT_EQ(grid[0], RoundHalfUp(f.model.plot_left + 8.0 * double(f.model.x_step)));
    EXPECT_EQ(TextsAt(c, kLabelTop)[1], "1.0");
}

TEST(ProfilerPlot, SpectrumEndsAtHalfALinePairPerPixel) {
    ProfilerFixture f;
    ProfilerFixture::SetLine(f.host.regions[0], 10, 5, 73, 5);  // 64 samples
    f.Profile().fourier_magnitude = true;
    f.Bind();
    // 64 samples give 64 / 2 + 1 = 33 magnitudes. Index i stands for i / 64 line pairs per pixel,
    // so the last one, 32 / 64, is the 0.5 at the right edge.
    ASSERT_EQ(f.model.values.size(), 33u);
    RecordingCanvas c = Paint(f);
    const int l = f.model.plot_left;
    const double k = 2.0 * (kRight - l);  // pixels per line pair per pixel: 0.5 at the right edge
    std::vector<int> ticks;
    for (int j = 1; j <= 4; ++j) ticks.push_back(RoundHalfUp(l + j * 0.1 * k));
    EXPECT_EQ(GridX(c), ticks);
    const std::vector<std::string> texts = TextsAt(c, kLabelTop);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "0.10", "0.20", "0.30", "0.40", "  lp/pix"}));
}

TEST(ProfilerPlot, FlatValuesShowOneLabelARedLineAndTheMarkers) {
    ProfilerFixture f;
    Ramp(f, 200, 20, 100, 0, 0);
    f.Profile().mark_a = 2;
    f.Profile().mark_b = 50;
    f.Bind();
    RecordingCanvas c = Paint(f);
    const int l = f.model.plot_left;
    // With equal minimum and maximum there is no scale to divide by, so the curve is put at half
    // height, y = 150, with a single label and no horizontal grid.
    const int mid = (kTop + kBottom) / 2;
    const auto* label = FindText(c, "100.0");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->a, (platform::CanvasPoint{l - 6 - 5 * 6, mid}));
    const auto red = Red(c);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0]->a, (platform::CanvasPoint{l, mid}));
    EXPECT_EQ(red[0]->b, (platform::CanvasPoint{kRight, mid}));
    EXPECT_TRUE(GridY(c).empty());
    // Both markers: a black line up to above the frame and a triangle pointing down.
    std::vector<std::string> polygons;
    std::vector<platform::Color> fills;
    for (const auto& s : c.shapes)
        if (s.kind == RecordingCanvas::Kind::Polygon) fills.push_back(s.brush.color);
    // The two markers are told apart by their fill, lime and then blue in drawing order.
    EXPECT_EQ(fills, (std::vector<platform::Color>{platform::ColorLime, platform::ColorBlue}));
    // The sample position is rounded first and the left edge added after, as in the painting;
    // another order of rounding could miss by a pixel.
    const int xa = RoundHalfUp(2 * double(f.model.x_step)) + l;
    bool marker_line = false;
    for (const auto& s : c.shapes)
        marker_line |= s.kind == RecordingCanvas::Kind::Line && s.pen.color == platform::ColorBlack &&
                       s.a == platform::CanvasPoint{xa, kBottom} && s.b == platform::CanvasPoint{xa, kTop - 6 - 13};
    EXPECT_TRUE(marker_line);
    bool triangle = false;
    for (const std::string& o : c.Outline())
        triangle |= o == "polygon " + std::to_string(xa) + "," + std::to_string(kTop - 6) + " " +
                             std::to_string(xa - 2) + "," + std::to_string(kTop - 19) + " " + std::to_string(xa + 2) +
                             "," + std::to_string(kTop - 19);
    EXPECT_TRUE(triangle);
}

TEST(ProfilerPlot, ManualRangesBoundEachOther) {
    ProfilerFixture f;
    f.Bind();  // 105 ... 1095
    RecordingCanvas c = Paint(f);
    // The lower end typed above the automatic top, then the top below it:
    // the top is out of its limits and the automatic top is used.
    f.view.plot_min.Value = 900;
    f.model.OnPlotRangeManualChange();
    EXPECT_EQ(f.view.plot_max.Min, 900);
    // 500 lies below the limit of 900, so the top counts as invalid and painting falls back to
    // 1095. The lower end stays valid, as its own limit is not dragged down by the rejected top.
    f.view.plot_max.Value = 500;
    f.model.OnPlotRangeManualChange();
    EXPECT_TRUE(f.view.plot_max.ShowsOutOfRange());
    EXPECT_FALSE(f.view.plot_min.ShowsOutOfRange());
    c = Paint(f);
    // The curve runs from 900 (bottom) to 1095 (top); lower values lie below the frame.
    int top_most = kBottom;
    for (const auto* s : Red(c)) top_most = std::min({top_most, s->a.y, s->b.y});
    EXPECT_EQ(top_most, kTop);
    const std::vector<int> grid = GridY(c);
    ASSERT_FALSE(grid.empty());
    EXPECT_LT(grid.front(), kBottom);

    // Both ends valid but inverted (as fields of wide limits allow): no axis labels, no curve.
    f.view.plot_min.Min = f.view.plot_max.Min = -1e9f;
    f.view.plot_min.Max = f.view.plot_max.Max = 1e9f;
    f.view.plot_min.Value = 900;
    f.view.plot_max.Value = 500;
    c = Paint(f);
    EXPECT_TRUE(Red(c).empty());
    EXPECT_TRUE(GridY(c).empty());
    // The position axis does not depend on the value range, so its step stays valid and the mouse
    // keeps working.
    EXPECT_GT(f.model.x_step, 0);
}

TEST(ProfilerPlot, RangeFieldsResetByDoubleClickAndClearWithoutACurve) {
    ProfilerFixture f;
    f.Bind();
    Paint(f);
    f.view.plot_min.Value = 300;
    f.view.plot_max.Value = 700;
    f.model.OnPlotRangeManualChange();
    // A double click puts the automatic extreme back into the field and also into the other
    // field's limit, which would otherwise still hold the typed 300 or 700.
    f.model.OnPlotRangeDblClick(profiler::ProfilerEdit::PlotYMin);
    EXPECT_EQ(f.view.plot_min.Value, 105);
    EXPECT_EQ(f.view.plot_max.Min, 105);
    f.model.OnPlotRangeDblClick(profiler::ProfilerEdit::PlotYMax);
    EXPECT_EQ(f.view.plot_max.Value, 1095);
    EXPECT_EQ(f.view.plot_min.Max, 1095);
    EXPECT_TRUE(f.view.plot_min.HasValidValue());

    f.model.SetRoi(-1);  // the plot empties
    f.model.OnPlotRangeManualChange();
    EXPECT_EQ(f.view.plot_min.Value, UndefinedFloat);
    EXPECT_EQ(f.view.plot_max.Value, UndefinedFloat);
}

TEST(ProfilerPlot, LogarithmicAxisRefinesItsStepsTowardsZero) {
    ProfilerFixture f;
    Ramp(f, 200, 20, 0, 10, 0);
    // The line covers 101 samples with values 0, 10 and so on up to 1000.
    ProfilerFixture::SetLine(f.host.regions[0], 0, 0, 100, 0);  // 0 ... 1000
    f.Profile().log_y = true;
    f.Bind();
    RecordingCanvas c = Paint(f);
    // The axis plots log10(v + 1), so that 0 has a place at the bottom: 250 pixels over
    // log10(1001), about 83.3 a decade. For q = 500 that gives 225 pixels, hence y = 50.
    const double S = (kBottom - kTop) / std::log10(1001.0);
    std::vector<int> expected;
    for (double q : {500.0, 400.0, 300.0, 200.0, 100.0, 50.0, 40.0, 30.0, 20.0, 10.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.5})
        expected.push_back(kBottom - RoundHalfUp(std::log10(q + 1) * S));
    // 1000 lies on the top edge and 0 on the bottom edge: no grid lines there.
    EXPECT_EQ(GridY(c), expected);
    EXPECT_NE(FindText(c, "1000"), nullptr);
    // The curve starts at the bottom and reaches the top.
    const auto red = Red(c);
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(red.front()->a.y, kBottom);
    EXPECT_EQ(red.back()->b.y, kTop);
}

TEST(ProfilerPlot, LogarithmOfValuesDownToMinusOneFallsBackToLinear) {
    ProfilerFixture f;
    Ramp(f, 200, 20, 0, 10, 0);
    ProfilerFixture::SetLine(f.host.regions[0], 0, 0, 100, 0);
    f.Profile().log_y = true;
    f.Bind();
    // Set after Bind, since a recomputation would reset the field. The axis would need log10(-5 +
    // 1), which does not exist, so the whole range of 1005 is drawn linearly.
    f.view.plot_min.Value = -5;  // y_lo -5
    RecordingCanvas c = Paint(f);
    const double S = (kBottom - kTop) / 1005.0;
    const auto red = Red(c);
    ASSERT_FALSE(red.empty());
    // The first value, 0, now lies 5 units above the lower end: 5 * 250 / 1005 rounds to 1 pixel,
    // which puts it at y = 274.
    EXPECT_EQ(red.front()->a.y, kBottom - RoundHalfUp(5 * S));
    EXPECT_EQ(red.back()->b.y, kTop);
}

TEST(ProfilerPlot, DegeneratePlotsEndTheirLoops) {
    ProfilerFixture f;
    f.Bind();
    // Too small for the margins: the frame only.
    RecordingCanvas small = Paint(f, 30, 300);
    EXPECT_EQ(f.model.x_step, -1);
    EXPECT_EQ(small.shapes.size(), 5u);
    Paint(f, 570, 40);
    EXPECT_EQ(f.model.x_step, -1);
    // The mouse is ignored then.
    f.host.events.clear();
    f.model.OnProfilePlotPaintBoxMouseDown(PlotButton::Left, false, 100, 10);
    EXPECT_TRUE(f.host.events.empty());

    // Huge manual ranges, and one value step among huge values.
    for (auto [lo, hi] : {std::pair{-3e38f, 3e38f}, std::pair{1e7f, 1e7f + 1}, std::pair{0.f, 1e-30f}}) {
        SCOPED_TRACE(lo);
        f.view.plot_min.Min = f.view.plot_max.Min = -3.4e38f;
        f.view.plot_min.Max = f.view.plot_max.Max = 3.4e38f;
        f.view.plot_min.Value = lo;
        f.view.plot_max.Value = hi;
        RecordingCanvas c = Paint(f);
        EXPECT_GT(f.model.x_step, 0);
        // Fewer grid lines than the 250 rows of the plot shows that the loop was bounded by the
        // picture and not by the size of the numbers.
        EXPECT_LT(GridY(c).size(), std::size_t(kBottom - kTop));
    }
    // A canvas without text metrics: no ticks, still a curve.
    struct Mute : RecordingCanvas {
        std::int32_t TextWidth(const std::string&) override { return 0; }
        std::int32_t TextHeight(const std::string&) override { return 0; }
    } mute;
    // This puts the automatic range back, as the loop above leaves its last manual pair in the
    // fields.
    f.model.Recalculate();
    f.model.PaintPlot(mute, kW, kH);
    EXPECT_TRUE(GridY(mute).empty());
    EXPECT_FALSE(Red(mute).empty());
}

TEST(ProfilerPlot, EdgeLineJoinsTheEdgeLevels) {
    // A rising edge: the 16 %-84 % mode joins min and max between the markers.
    ProfilerFixture f;
    f.Profile().marks_automation = 4;
    f.Bind();
    // Bind recomputes the profile, and with this mode on that places the markers, so they can be
    // read straight away.
    const float a = f.Profile().mark_a, b = f.Profile().mark_b;
    ASSERT_GE(a, 0);
    ASSERT_GT(b, a);
    RecordingCanvas c = Paint(f);
    const int l = f.model.plot_left;
    const double x_step = f.model.x_step;
    std::vector<std::string> green;
    for (const auto& s : c.shapes)
        if (s.kind == RecordingCanvas::Kind::Line && s.pen.color == platform::RgbColor(0, 128, 0))
            green.push_back(std::to_string(s.a.x) + "," + std::to_string(s.a.y) + " " + std::to_string(s.b.x) + "," +
                            std::to_string(s.b.y));
    const int xa = RoundHalfUp(a * x_step) + l, xb = RoundHalfUp(b * x_step) + l;
    // The range is the automatic one, so the minimum lies on the bottom edge and the maximum on
    // the top edge: the line climbs through the full height between the two marker columns.
    EXPECT_EQ(green, std::vector<std::string>{std::to_string(xa) + "," + std::to_string(kBottom) + " " +
                                              std::to_string(xb) + "," + std::to_string(kTop)});
    // Not on the logarithmic axis.
    f.Profile().log_y = true;
    f.model.Recalculate();
    ASSERT_TRUE(f.model.Checked(ProfilerBox::LogY));
    c = Paint(f);
    for (const auto& s : c.shapes) EXPECT_NE(s.pen.color, platform::RgbColor(0, 128, 0));
}

TEST(ProfilerPlot, AxisRulesAsTables) {
    struct Step {
        double t, step;
    };
    // The tick step is the largest of 1, 2 or 5 times a power of ten that does not exceed t: 4.99
    // gives 2, 13.8 gives 10 and 720 gives 500. Zero and negative input give 0, and the tolerance
    // then shrinks to 0 as well.
    for (Step s : {Step{1, 1}, Step{1.9, 1}, Step{2, 2}, Step{4.99, 2}, Step{5, 5}, Step{9.9, 5}, Step{13.8, 10},
                   Step{0.1136, 0.1}, Step{0.25, 0.2}, Step{720, 500}, Step{0, 0}, Step{-3, 0}}) {
        SCOPED_TRACE(s.t);
        EXPECT_NEAR(profiler::PlotTickStep(s.t), s.step, s.step * 1e-12);
    }
    // The logarithmic step goes the other way, up to the next 1 or 5 times a power of ten: 82.5
    // gives 100, 164.8 gives 500 and 501 gives 1000, while 500 itself stays.
    for (Step s : {Step{164.8, 500}, Step{82.5, 100}, Step{500, 500}, Step{501, 1000}, Step{0.99, 1}, Step{0.33, 0.5}}) {
        SCOPED_TRACE(s.t);
        EXPECT_NEAR(profiler::PlotLogStep(s.t), s.step, s.step * 1e-12);
    }
    struct Picture {
        double step;
        const char *position, *linear, *log;
    };
    // Smaller steps get more decimals, so that neighbouring labels stay distinct. The position
    // format shows one place more than a step of 1 or 0.1 needs, which is where "1.0" on the
    // millimetre axis and "0.10" on the spectrum come from.
    for (Picture p : {Picture{1000, "0", "0", "0.#"}, Picture{100, "0", "0", "0.#"}, Picture{2, "0", "0.#", "0.#"},
                      Picture{1, "0.0", "0.#", "0.#"}, Picture{0.5, "0.0", "0.0#", "0.0#"},
                      Picture{0.1, "0.00", "0.0#", "0.0#"}, Picture{0.05, "0.00", "0.00#", "0.00#"},
                      Picture{0.01, "0.000", "0.00#", "0.00#"}, Picture{0.002, "0.000", "0.000#", "0.000#"},
                      Picture{0.001, "0.####", "0.000#", "0.000#"}, Picture{0.0005, "0.####", "0.####", "0.####"}}) {
        SCOPED_TRACE(p.step);
        EXPECT_STREQ(profiler::PositionLabelFormat(p.step), p.position);
        EXPECT_STREQ(profiler::LinearLabelFormat(p.step), p.linear);
        EXPECT_STREQ(profiler::LogLabelFormat(p.step), p.log);
    }
}

// ---- the plot mouse ----

struct MouseFixture : ProfilerFixture {
    MouseFixture() {
        // The order matters: Bind supplies the values, and painting then stores the left edge and
        // the step that X and the mouse handlers use.
        Bind();
        Paint(*this);
    }
    // Rounding to a pixel shifts the index by at most half a pixel, about a tenth of a sample at
    // 5.27 pixels a sample, so a whole index comes back unchanged after the handler rounds it.
    int X(double index) const { return model.plot_left + int(std::lround(index * double(model.x_step))); }
    std::vector<std::string> Markers() const {
        std::vector<std::string> out;
        for (const std::string& e : host.events)
            if (e.rfind("log profile_markers", 0) == 0) out.push_back(e.substr(20));
        return out;
    }
};

TEST(ProfilerPlotMouse, PressesAtTheEdgesSelectTheEndSamples) {
    MouseFixture f;
    // A press left of the plot is pulled to sample 0. The middle button moves the cursor but
    // starts no drag.
    f.model.OnProfilePlotPaintBoxMouseDown(PlotButton::Middle, false, 0, 50);
    EXPECT_EQ(f.model.cursor, 0);
    EXPECT_EQ(f.model.drag_mode, 0);
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.model.plot_right, 50);
    EXPECT_EQ(f.model.cursor, 99);
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.model.plot_right + 40, 50);
    EXPECT_EQ(f.model.cursor, 99);
    // With zero order, as here, the cursor snaps to whole samples, so 41.4 becomes 41.
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.X(41.4), 50);
    EXPECT_EQ(f.model.cursor, 41);
    EXPECT_TRUE(f.model.Reading(profiler::Readout::CursorY).shown);
    f.model.OnProfilePlotPaintBoxMouseLeave();
    EXPECT_EQ(f.model.cursor, -1);
    EXPECT_FALSE(f.model.Reading(profiler::Readout::CursorY).shown);
    // First-order: fractional indices.
    f.model.ShowRepresentation(profiler::kFirstOrder);
    // One pixel from the left edge is about 0.19 of a sample, which zero order would have rounded
    // to 0.
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.model.plot_left + 1, 50);
    EXPECT_FLOAT_EQ(f.model.cursor, 1 / f.model.x_step);
}

TEST(ProfilerPlotMouse, LeftDragPlacesBothMarkers) {
    MouseFixture f;
    f.model.ShowAutomation(2);
    // The first press sets one marker and switches the automation to manual, as an automation
    // would overwrite the position at the next recomputation. The second marker stays at -1 until
    // the mouse moves.
    f.model.OnProfilePlotPaintBoxMouseDown(PlotButton::Left, false, f.X(10), 50);
    EXPECT_EQ(f.model.AutomationIndex(), profiler::kManualMeasurements);
    EXPECT_EQ(f.model.drag_mode, 1);
    EXPECT_EQ(f.Profile().mark_a, 10);
    EXPECT_EQ(f.Profile().mark_b, -1);
    for (int i = 11; i <= 30; ++i) f.model.OnProfilePlotPaintBoxMouseMove(false, f.X(i), 50);
    EXPECT_EQ(f.Profile().mark_a, 10);
    EXPECT_EQ(f.Profile().mark_b, 30);
    EXPECT_EQ(f.Markers().front(), "10.000 -1.000");
    EXPECT_EQ(f.Markers().back(), "10.000 30.000");
    f.host.events.clear();
    f.model.OnProfilePlotPaintBoxMouseUp();
    EXPECT_EQ(f.model.drag_mode, 0);
    EXPECT_EQ(f.host.events, std::vector<std::string>{"display"});
    // A press between them moves the nearer one; beyond them the outer one.
    f.model.OnProfilePlotPaintBoxMouseDown(PlotButton::Left, false, f.X(14), 50);
    EXPECT_EQ(f.Profile().mark_a, 14);
    // The choice is made again at each move, not fixed at the press: 40 lies beyond both markers
    // and takes the right one, and 5 then takes the left one.
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.X(40), 50);
    EXPECT_EQ(f.Profile().mark_b, 40);
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.X(5), 50);
    EXPECT_EQ(f.Profile().mark_a, 5);
    EXPECT_EQ(f.Profile().mark_b, 40);
}

TEST(ProfilerPlotMouse, RightDragShiftsBothMarkersAndStopsAtTheFirstSample) {
    MouseFixture f;
    f.Profile().mark_a = 5;
    f.Profile().mark_b = 15;
    f.model.OnProfilePlotPaintBoxMouseDown(PlotButton::Right, false, f.X(20), 50);
    EXPECT_EQ(f.model.drag_mode, 2);
    EXPECT_EQ(f.model.drag_anchor, 20);
    // The mouse went back by 8, but the left marker has just 5 samples to go. The shift is cut to
    // 5 for both markers, so their distance of 10 is kept.
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.X(12), 50);
    EXPECT_EQ(f.Profile().mark_a, 0);
    EXPECT_EQ(f.Profile().mark_b, 10);
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.X(11), 50);
    EXPECT_EQ(f.Profile().mark_a, 0);
    EXPECT_EQ(f.Profile().mark_b, 10);
    // The position is pulled to the last sample, 99. The shift counts from the previous mouse
    // position, 11, and not from the press at 20: 10 + (99 - 11) = 98.
    f.model.OnProfilePlotPaintBoxMouseMove(false, f.X(100), 50);
    EXPECT_EQ(f.Profile().mark_b, 98);
}

TEST(ProfilerPlotMouse, CtrlClicksCancelMarkers) {
    struct Case {
        PlotButton button;
        float a, b;
        int at;
        float a_after, b_after;
        bool display;
    };
    // At 14 the marker at 10 is the nearer one and goes. At 15 both are 5 away, and the tie takes
    // the right one. A lone marker goes however far the click is, the right button clears both,
    // and the middle button changes nothing and so asks for no repaint.
    for (Case c : {Case{PlotButton::Left, 10, 20, 14, -1, 20, true}, Case{PlotButton::Left, 10, 20, 15, 10, -1, true},
                   Case{PlotButton::Left, 10, -1, 60, -1, -1, true}, Case{PlotButton::Right, 10, 20, 12, -1, -1, true},
                   Case{PlotButton::Middle, 10, 20, 12, 10, 20, false}}) {
        SCOPED_TRACE(c.at);
        // A new fixture for each case keeps the markers and the recorded events of one click out
        // of the next.
        MouseFixture f;
        f.Profile().mark_a = c.a;
        f.Profile().mark_b = c.b;
        f.model.OnProfilePlotPaintBoxMouseDown(c.button, true, f.X(c.at), 50);
        EXPECT_EQ(f.Profile().mark_a, c.a_after);
        EXPECT_EQ(f.Profile().mark_b, c.b_after);
        EXPECT_EQ(f.model.drag_mode, 0);
        EXPECT_EQ(!f.host.Only("display").empty(), c.display);
    }
}

TEST(ProfilerPlotMouse, DraggingOsdMarkersWhileAButtonIsDown) {
    MouseFixture f;
    ASSERT_TRUE(f.model.Checked(ProfilerBox::OSD));
    EXPECT_FALSE(f.model.IsDraggingOsdMarkers());
    f.model.OnProfilePlotPaintBoxMouseDown(PlotButton::Left, false, f.X(3), 50);
    // The state is tied to the button and not to movement: the press alone turns it on, and the
    // release turns it off.
    EXPECT_TRUE(f.model.IsDraggingOsdMarkers());
    f.model.OnProfilePlotPaintBoxMouseUp();
    EXPECT_FALSE(f.model.IsDraggingOsdMarkers());
}

// A window hidden with a button still down in its plot never sees the
// release: the drag ends with the hide, and the display is drawn afresh.
TEST(ProfilerPlotMouse, ADragEndsWhenTheWindowIsHiddenBeforeTheRelease) {
    MouseFixture f;
    // Without a drag the call must stay silent, so hiding the window in the normal case costs no
    // repaint.
    f.model.EndPlotDrag();
    EXPECT_TRUE(f.host.Only("display").empty()) << "no drag, nothing to redraw";
    f.model.OnProfilePlotPaintBoxMouseDown(PlotButton::Left, false, f.X(3), 50);
    ASSERT_NE(f.model.drag_mode, 0);
    // The press records events of its own; clearing them makes sure that the "display" found below
    // comes from EndPlotDrag.
    f.host.events.clear();
    f.model.EndPlotDrag();
    EXPECT_EQ(f.model.drag_mode, 0);
    EXPECT_FALSE(f.model.IsDraggingOsdMarkers());
    EXPECT_FALSE(f.host.Only("display").empty());
}

}  // namespace
