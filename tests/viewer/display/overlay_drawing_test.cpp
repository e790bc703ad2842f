// The region drawers on a recording canvas, whose text metrics are fixed
// (6 pixels a character, 13 high), so every position is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "support/recording_canvas.h"
#include "viewer/display/overlay_drawing.h"

namespace {

using platform::PenMode;
using platform::PenStyle;
using platform::RecordingCanvas;
using Kind = RecordingCanvas::Kind;
using overlays::Draw;
using overlays::DrawOsd;
using overlays::DrawRoiOverlay;

// The expected text positions below are built from these two metrics; a text of n characters is n
// * kCw wide.
constexpr int kTh = RecordingCanvas::kTextHeight;
constexpr int kCw = RecordingCanvas::kCharWidth;

// A model with its own canvas and a 100 x 100 image, which the profile drawer needs before it
// draws anything. The model holds pointers to the members beside it, so a Scope must not be copied
// or moved.
struct Scope {
    GlimmetModel model;
    RecordingCanvas canvas;
    ip::RasterImage<unsigned short> image;
    explicit Scope(float zoom = 1, int ox = 0, int oy = 0) {
        image.resize(100, 100);
        model.image = &image;
        model.zoom = zoom;
        model.offset_x = ox;
        model.offset_y = oy;
        model.canvas = &canvas;
    }
    // Picks the outline strings of one kind in drawing order. It relies on Outline giving one
    // string for each shape, at the same index.
    std::vector<std::string> Of(Kind kind) const {
        std::vector<std::string> out;
        const std::vector<std::string> all = canvas.Outline();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (canvas.shapes[i].kind == kind) out.push_back(all[i]);
        return out;
    }
};

// A horizontal profile from (x0, y) to (x1, y) with rows sample rows below
// one another starting at y, as the sampler lays out a non-steep line.
measurement::Profile Horizontal(int x0, int x1, int y, int rows) {
    measurement::Profile p;
    p.start_x = x0;
    p.start_y = y;
    p.end_x = x1;
    p.end_y = y;
    p.width = std::uint16_t(rows);
    p.osd = false;
    // Both ends are included, so x from 10 to 30 gives 21 samples; x1 must not be less than x0.
    // Sample j of row r is the point (x0 + j, y + r).
    p.sample_points.resize(std::uint32_t(x1 - x0 + 1), std::uint32_t(rows));
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j <= x1 - x0; ++j) p.sample_points.row(std::uint32_t(r))[j] = {float(x0 + j), float(y + r)};
    return p;
}

// Regions of each drawn kind; the two with several parts from their values.
measurement::ROI OfKind(measurement::RoiKind kind) {
    measurement::ROI r;
    r.kind = kind;
    return r;
}

// With the defaults the measurement area has no position and no size, which leaves a region with a
// reference area alone.
measurement::ROI PenetroRegion(std::int32_t rx, std::int32_t ry, std::uint16_t rs, std::int32_t mx = UndefinedInt,
                               std::int32_t my = UndefinedInt, std::uint16_t ms = 0) {
    measurement::ROI r;
    r.kind = measurement::RoiKind::relative_penetrametry;
    r.penetro_data.ref_x = rx;
    r.penetro_data.ref_y = ry;
    r.penetro_data.ref_size = rs;
    r.penetro_data.mes_x = mx;
    r.penetro_data.mes_y = my;
    r.penetro_data.mes_size = ms;
    return r;
}

// Update follows the two corners, as in the other tests that build a frame.
measurement::ROI FrameRegion(ip::point<float> origin, ip::point<float> corner) {
    measurement::ROI r;
    r.kind = measurement::RoiKind::rectangular_anotation;
    r.anotation.frame.origin = origin;
    r.anotation.frame.diagonal_corner = corner;
    r.anotation.frame.Update();
    return r;
}

std::vector<std::string> Square(int x, int y) {
    return {"line " + std::to_string(x - 3) + "," + std::to_string(y - 3) + " " + std::to_string(x + 3) + "," +
                std::to_string(y - 3),
            "line " + std::to_string(x + 3) + "," + std::to_string(y - 3) + " " + std::to_string(x + 3) + "," +
                std::to_string(y + 3),
            "line " + std::to_string(x + 3) + "," + std::to_string(y + 3) + " " + std::to_string(x - 3) + "," +
                std::to_string(y + 3),
            "line " + std::to_string(x - 3) + "," + std::to_string(y + 3) + " " + std::to_string(x - 3) + "," +
                std::to_string(y - 3)};
}

TEST(ProfileOsd, LineBandAndEndSquaresByTheBandsScreenThickness) {
    {  // width 1 at zoom 1: the dotted line and both end squares
        Scope s;
        // The centre line comes first, then the square at the start and the one at the end.
        DrawOsd(Horizontal(10, 30, 20, 1), &s.model, PenMode::Copy, platform::ColorBlue, "", "");
        std::vector<std::string> expected{"line 10,20 30,20"};
        for (const auto& l : Square(10, 20)) expected.push_back(l);
        for (const auto& l : Square(30, 20)) expected.push_back(l);
        EXPECT_EQ(s.canvas.Outline(), expected);
        for (const auto& shape : s.canvas.shapes) {
            EXPECT_EQ(shape.pen.style, PenStyle::Dot);
            EXPECT_EQ(shape.pen.color, platform::ColorBlue);
        }
    }
    {  // width 5 at zoom 1 (band 4): the quadrilateral only
        Scope s;
        // Five rows lie 4 pixels apart from first to last at zoom 1, from y = 20 to y = 24. At
        // this thickness the quadrilateral replaces both the centre line and the end squares.
        DrawOsd(Horizontal(10, 30, 20, 5), &s.model, PenMode::Copy, platform::ColorBlue, "", "");
        EXPECT_EQ(s.canvas.Outline(), (std::vector<std::string>{"line 10,20 30,20", "line 30,20 30,24",
                                                                "line 30,24 10,24", "line 10,24 10,20"}));
    }
    {  // width 2 at zoom 10 (band 10): the outline but no centre line
        Scope s(10);
        // Two rows one image pixel apart make a band of 10 screen pixels. The outline runs along
        // the first row, crosses at the end, returns along the second and closes at the start.
        DrawOsd(Horizontal(1, 3, 1, 2), &s.model, PenMode::Copy, platform::ColorBlue, "", "");
        // Screen centres: 10 * x + 5; fine zoom: the outline follows every sample.
        EXPECT_EQ(s.canvas.Outline(),
                  (std::vector<std::string>{"line 15,15 25,15", "line 25,15 35,15", "line 35,15 35,25",
                                            "line 35,25 25,25", "line 25,25 15,25", "line 15,25 15,15"}));
    }
    {  // zoom 8, width 1: the centre line through every sample, and the squares
        Scope s(8);
        DrawOsd(Horizontal(0, 2, 0, 1), &s.model, PenMode::Copy, platform::ColorBlue, "", "");
        const auto lines = s.Of(Kind::Line);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "line 4,4 12,4");
        EXPECT_EQ(lines[1], "line 12,4 20,4");
        // Three samples give two segments, and the two end squares add eight edges.
        EXPECT_EQ(lines.size(), 10u);
    }
    {  // ends within 6 screen pixels: no squares
        Scope s;
        // The ends are exactly 6 pixels apart, and squares need more than that.
        DrawOsd(Horizontal(10, 16, 20, 1), &s.model, PenMode::Copy, platform::ColorBlue, "", "");
        EXPECT_EQ(s.canvas.Outline(), (std::vector<std::string>{"line 10,20 16,20"}));
    }
}

TEST(ProfileOsd, MarkersArrowAndTexts) {
    struct Case {
        const char* name;
        bool osd;
        float a, b;
        int marker_lines;
        bool arrow;
    };
    // Marks are sample positions along the profile, here 0 to 20, and -1 leaves one unset. A mark
    // at either end draws no line of its own, two equal marks share one, and the arrow needs two
    // different marks with osd on.
    const Case cases[] = {
        {"inside", true, 5, 15, 2, true},
        {"at the ends", true, 0, 20, 0, true},  // no marker lines, yet the arrow
        {"equal", true, 7, 7, 1, false},
        {"osd off", false, 5, 15, 0, false},
        {"one unset", true, -1, 15, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scope s;
        measurement::Profile p = Horizontal(10, 30, 20, 1);  // N = 21
        p.osd = c.osd;
        p.mark_a = c.a;
        p.mark_b = c.b;
        DrawOsd(p, &s.model, PenMode::Copy, platform::ColorRed, "P1", "4.2 mm");
        const auto lines = s.Of(Kind::Line);
        // 1 line and 8 square edges, then per marker its segment down by 3 text heights.
        int marker_lines = 0;
        // Marker segments are recognised by their lower end at y = 20 + 3 * 13 = 59, a height that
        // the centre line and the squares do not reach.
        for (const std::string& l : lines)
            if (l.find("," + std::to_string(20 + 3 * kTh)) != std::string::npos) ++marker_lines;
        EXPECT_EQ(marker_lines, c.marker_lines);
        const auto texts = s.Of(Kind::Text);
        // The identifier ends at the start point.
        ASSERT_GE(texts.size(), 1u);
        // The text's right edge meets the start point and its bottom meets the line: two
        // characters take 12 pixels, so "P1" is placed at (-2, 7).
        EXPECT_EQ(texts[0], "text " + std::to_string(10 - 2 * kCw) + "," + std::to_string(20 - kTh) + " P1");
        EXPECT_EQ(s.canvas.shapes[0].kind, Kind::Text);
        EXPECT_EQ(s.canvas.shapes[0].font_color, platform::ColorRed);
        if (c.arrow) {
            // For marks 5 and 15 the arrow runs from x = 15 to x = 25, two text heights below the
            // line at y = 46.
            const int ax = 10 + int(c.a), bx = 10 + int(c.b), y = 20 + 2 * kTh;
            const std::string shaft = "line " + std::to_string(ax) + "," + std::to_string(y) + " " +
                                      std::to_string(bx) + "," + std::to_string(y);
            EXPECT_NE(std::find(lines.begin(), lines.end(), shaft), lines.end());
            ASSERT_EQ(texts.size(), 2u);
            const int w = 6 * kCw;
            // The value is centred on the arrow both ways with integer halving. For marks 5 and 15
            // that is (15 + 25 - 36) / 2 = 2 and (92 - 13) / 2 = 39.
            EXPECT_EQ(texts[1], "text " + std::to_string((ax + bx - w) / 2) + "," + std::to_string((2 * y - kTh) / 2) +
                                    " 4.2 mm");
        } else {
            // Without an arrow the value has no place, so the identifier is the one text left.
            EXPECT_EQ(texts.size(), 1u);
        }
    }
}

TEST(ProfileOsd, GuideLinesOnlyOnTheDragDrawingAndXorTwiceIsBalanced) {
    Scope copy, x;
    const measurement::Profile p = Horizontal(10, 30, 20, 1);
    DrawOsd(p, &copy.model, PenMode::Copy, platform::ColorRed, "", "");
    DrawOsd(p, &x.model, PenMode::Xor, platform::ColorRed, "", "");
    const auto cl = copy.Of(Kind::Line), xl = x.Of(Kind::Line);
    // The Xor drawing, used while dragging, adds two guide lines to what the Copy drawing has.
    // They are recorded last, so the checks below count from the end.
    ASSERT_EQ(xl.size(), cl.size() + 2);
    // Centre sample 10 of row 0 is at (20, 20); the gap without markers is 6.
    EXPECT_EQ(xl[xl.size() - 2], "line 20,26 20,107");
    EXPECT_EQ(xl[xl.size() - 1], "line 20,14 20,-67");
}

TEST(ProfileOsd, NothingWithoutImageOrSamplesAndHugeCoordinatesSaturate) {
    Scope s;
    // A profile left as constructed has no samples, and even its texts must not be drawn.
    measurement::Profile empty;
    DrawOsd(empty, &s.model, PenMode::Copy, 0, "x", "y");
    EXPECT_TRUE(s.canvas.shapes.empty());
    ip::RasterImage<unsigned short> none;
    // An image without pixels counts as no image, though the pointer to it is not null.
    s.model.image = &none;
    DrawOsd(Horizontal(10, 30, 20, 1), &s.model, PenMode::Copy, 0, "x", "y");
    EXPECT_TRUE(s.canvas.shapes.empty());
    DrawOsd(Horizontal(10, 30, 20, 1), nullptr, PenMode::Copy, 0, "x", "y");

    Scope far(3);
    measurement::Profile p = Horizontal(10, 30, 20, 1);
    // At zoom 3 these ends fall outside int on both sides, and so does the first sample, since 2e9
    // * 3 = 6e9. Each has to be clamped before it becomes a screen coordinate.
    p.start_x = INT_MAX - 1;
    p.end_x = -INT_MAX;
    p.sample_points.row(0)[0] = {2e9f, 20};
    DrawOsd(p, &far.model, PenMode::Copy, 0, "id", "");
    ASSERT_FALSE(far.canvas.shapes.empty());
    // Shape 0 is the identifier's text, so the line from start to end is shape 1.
    EXPECT_EQ(far.canvas.shapes[1].a.x, INT_MAX);
    EXPECT_EQ(far.canvas.shapes[1].b.x, INT_MIN);
}

TEST(PenetroOsd, SquaresLabelsAndTheLineBetweenTheCentres) {
    Scope s;
    measurement::PenetroData d;
    d.ref_x = 10;
    d.ref_y = 10;
    d.ref_size = 4;
    d.mes_x = 40;
    d.mes_y = 10;
    d.mes_size = 3;
    d.osd = true;
    DrawOsd(d, &s.model, PenMode::Copy, platform::ColorBlue, "D1", "0.5 mm");
    const auto out = s.canvas.Outline();
    // Pixels 8 to 11 of the side-4 square: screen edges 8 and 12.
    EXPECT_EQ(out[0], "line 8,8 12,8");
    EXPECT_EQ(out[2], "line 12,12 8,12");
    const auto texts = s.Of(Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    // The label is centred on the area and stands on its top edge. "D1 (R)" is 36 pixels wide, so
    // it starts at x = 10 - 18 = -8, and its top is at 8 - 13 = -5.
    EXPECT_EQ(texts[0], "text " + std::to_string(10 - 6 * kCw / 2) + "," + std::to_string(8 - kTh) + " D1 (R)");
    // The side-3 measurement square covers pixels 9 to 11, so its top edge is 9. The 14 characters
    // take 84 pixels, and the label starts at 40 - 42 = -2.
    const std::string mes = "D1 (M: 0.5 mm)";
    EXPECT_EQ(texts[1], "text " + std::to_string(40 - int(mes.size()) * kCw / 2) + "," + std::to_string(9 - kTh) +
                            " " + mes);
    // The line joining the centres is drawn after both squares and their labels.
    EXPECT_EQ(out.back(), "line 10,10 40,10");

    struct Label {
        const char* id;
        bool osd;
        const char* value;
        const char* text;  // null: no measurement label
    };
    // The value is shown when osd is on and there is one. It goes inside the brackets after an
    // identifier and stands alone without one; with neither there is no label at all.
    const Label labels[] = {{"D1", false, "0.5 mm", "D1 (M)"},
                            {"D1", true, "", "D1 (M)"},
                            {"", true, "0.5 mm", "0.5 mm"},
                            {"", false, "0.5 mm", nullptr}};
    for (const Label& l : labels) {
        Scope t;
        measurement::PenetroData m = d;
        // A size of 0 removes the reference area together with its label, so a single text can
        // remain.
        m.ref_size = 0;  // only the measurement area
        m.osd = l.osd;
        DrawOsd(m, &t.model, PenMode::Copy, 0, l.id, l.value);
        const auto tt = t.Of(Kind::Text);
        if (l.text == nullptr) {
            EXPECT_TRUE(tt.empty());
        } else {
            ASSERT_EQ(tt.size(), 1u);
            // The recorded string has a space between the position and the text, so the search
            // starts with one.
            EXPECT_NE(tt[0].find(std::string(" ") + l.text), std::string::npos) << tt[0];
        }
    }

    Scope u;
    measurement::PenetroData unset = d;
    unset.ref_x = UndefinedInt;
    DrawOsd(unset, &u.model, PenMode::Copy, 0, "", "");
    // An area with one undefined coordinate is left out, and the joining line goes with it because
    // it needs both centres.
    EXPECT_EQ(u.canvas.Outline().size(), 4u);  // the measurement square alone, no line
}

TEST(CircAnotationDraw, RadiusPenAndLabelPlace) {
    Scope zero;
    measurement::CircAnotation c;
    c.centre_x = 50;
    c.centre_y = 50;
    // The radius has not been set yet, and a circle without one draws neither its outline nor its
    // label.
    Draw(c, &zero.model, PenMode::Copy, 0, "C", "");
    EXPECT_TRUE(zero.canvas.shapes.empty());

    struct Case {
        int radius;
        PenStyle style;
    };
    // The pen changes from solid to dotted between radius 8 and radius 9. Either way a white
    // ellipse one pixel smaller comes first and the coloured one follows: radius 8 gives 43 to 57,
    // then 42 to 58.
    for (const Case k : {Case{8, PenStyle::Solid}, Case{9, PenStyle::Dot}}) {
        Scope s;
        c.radius = k.radius;
        Draw(c, &s.model, PenMode::Copy, platform::ColorBlue, "", "");
        ASSERT_GE(s.canvas.shapes.size(), 2u);
        EXPECT_EQ(s.canvas.shapes[0].pen.style, k.style);
        EXPECT_EQ(s.canvas.shapes[0].pen.color, platform::ColorWhite);
        const int r1 = k.radius - 1, r = k.radius;
        EXPECT_EQ(s.canvas.Outline()[0], "ellipse " + std::to_string(50 - r1) + "," + std::to_string(50 - r1) + " " +
                                             std::to_string(50 + r1) + "," + std::to_string(50 + r1));
        EXPECT_EQ(s.canvas.Outline()[1], "ellipse " + std::to_string(50 - r) + "," + std::to_string(50 - r) + " " +
                                             std::to_string(50 + r) + "," + std::to_string(50 + r));
        EXPECT_EQ(s.canvas.shapes[1].pen.color, platform::ColorBlue);
    }

    struct Place {
        const char* name;
        int cx, cy, r;
        int control_width;
        int x, y;
    };
    // The label goes above the circle if it fits: 50 - 10 - 19 = 21. With the centre at y = 20 it
    // would start at -9, so it moves to the right, to x = 50 + 10 + 6 = 66. A control 60 wide has
    // no room there, and the label goes below, at y = 36.
    const Place places[] = {
        {"above", 50, 50, 10, 200, 50, 50 - 10 - (3 * kTh) / 2},
        {"right", 50, 20, 10, 200, 50 + 10 + kTh / 2, 20},
        {"below", 50, 20, 10, 60, 50, 20 + 10 + kTh / 2},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        Scope s;
        s.model.Resize(p.control_width, 200);
        // The offsets are set after Resize, so the expected positions hold whatever Resize does to
        // them.
        s.model.offset_x = 0;
        s.model.offset_y = 0;
        measurement::CircAnotation k;
        k.centre_x = p.cx;
        k.centre_y = p.cy;
        k.radius = p.r;
        Draw(k, &s.model, PenMode::Copy, 0, "C1", "3 mm");
        const auto texts = s.Of(Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "text " + std::to_string(p.x) + "," + std::to_string(p.y) + " C1: 3 mm");
    }
}

TEST(AnotationAndStatisticsDraw, TextAboveTheFirstCornerAndUnsetCornersDrawNothing) {
    Scope a;
    measurement::Anotation r;
    r.frame.origin = {10, 40};
    r.frame.diagonal_corner = {30, 60};
    r.frame.Update();
    Draw(r, &a.model, PenMode::Copy, platform::ColorBlue, "", "note");
    auto texts = a.Of(Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // The text starts one and a half text heights above the corner: 3 * 13 / 2 is 19, so y = 40 -
    // 19 = 21. With an empty label the note stands without a colon before it.
    EXPECT_EQ(texts[0], "text 10," + std::to_string(40 - (3 * kTh) / 2) + " note");

    Scope u;
    // One undefined coordinate is enough to drop the whole region, its text included.
    r.frame.diagonal_corner = {float(UndefinedInt), 60};
    Draw(r, &u.model, PenMode::Copy, 0, "A", "B");
    EXPECT_TRUE(u.canvas.shapes.empty());

    struct Case {
        int x0, y0, x1, y1;
    };
    // The corners come in both orders, and the text must stand over the smaller x and y each time,
    // at (10, 20 - 19) = (10, 1).
    for (const Case c : {Case{10, 20, 30, 40}, Case{30, 40, 10, 20}}) {
        Scope s;
        measurement::StatisticsWindow w{c.x0, c.y0, c.x1, c.y1};
        DrawOsd(w, &s.model, PenMode::Copy, platform::ColorBlue, "S1", "m=3");
        texts = s.Of(Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "text 10," + std::to_string(20 - (3 * kTh) / 2) + " S1: m=3");
        const auto& t = s.canvas.shapes.back();
        // The text is red on solid white although the region itself is drawn in blue.
        EXPECT_EQ(t.font_color, platform::ColorRed);
        EXPECT_EQ(t.brush.color, platform::ColorWhite);
        EXPECT_EQ(t.brush.style, platform::BrushStyle::Solid);
    }
    Scope n;
    DrawOsd(measurement::StatisticsWindow{10, 20, UndefinedInt, 40}, &n.model, PenMode::Copy, 0, "S", "");
    EXPECT_TRUE(n.canvas.shapes.empty());
}

TEST(DrawRoiOverlay, DispatchesByKindAndDrawAllRoisColoursTheActiveRegion) {
    using measurement::RoiKind;
    // The order gives each region the index that the loop and the table of first shapes use; index
    // 0 keeps the kind a new ROI has, which draws nothing.
    measurement::ROI regions[6] = {measurement::ROI(),          OfKind(RoiKind::profiling),
                                   PenetroRegion(5, 5, 3),      OfKind(RoiKind::statistics_in_window),
                                   FrameRegion({1, 1}, {9, 9}), OfKind(RoiKind::circular_anotation)};
    regions[1].profile = Horizontal(10, 30, 20, 1);
    regions[3].statistics_window = {1, 1, 9, 9};
    regions[5].circ_anotation = {50, 50, 5, "", false};
    // Every kind but none fills every part: only its own part must be drawn.
    for (auto& roi : regions) {
        // Even the region at index 0 receives a window and a circle, so a drawer that went by
        // filled data instead of by kind would draw something there.
        roi.statistics_window = regions[3].statistics_window;
        roi.circ_anotation = regions[5].circ_anotation;
    }
    const Kind first[] = {Kind::Line, Kind::Line, Kind::Line, Kind::Line, Kind::Line, Kind::Ellipse};
    for (int k = 0; k < 6; ++k) {
        Scope s;
        DrawRoiOverlay(regions[k], &s.model, PenMode::Copy, platform::ColorBlue, "", "");
        if (k == 0) {
            EXPECT_TRUE(s.canvas.shapes.empty());
            continue;
        }
        ASSERT_FALSE(s.canvas.shapes.empty()) << k;
        EXPECT_EQ(s.canvas.shapes[0].kind, first[k]) << k;
        // The circle is expected at index 5, and the statistics region is left out of this check;
        // in the others an ellipse would mean that the copied circle had been drawn.
        if (k != 3 && k != 5) {
            EXPECT_TRUE(s.Of(Kind::Ellipse).empty()) << k;
        }
    }
    DrawRoiOverlay(regions[1], nullptr, PenMode::Copy, 0, "", "");

    const std::string ids[3] = {"A", "B", "C"}, values[3] = {"1", "2", "3"};
    // The same region stands in all three places, so the results can differ only by index,
    // identifier and value.
    const measurement::ROI* list[3] = {&regions[3], &regions[3], &regions[3]};
    struct Case {
        bool mark, drag;
        platform::Color active_colour;
        PenMode active_mode;
        bool active_texts;
    };
    // Marking turns the active region red. Dragging also switches it to Xor and leaves out its
    // texts.
    const Case cases[] = {
        {false, false, platform::ColorBlue, PenMode::Copy, true},
        {true, false, platform::ColorRed, PenMode::Copy, true},
        {true, true, platform::ColorRed, PenMode::Xor, false},
    };
    for (const Case& c : cases) {
        Scope s;
        // Three regions are drawn with index 1 active. The callback hands out pointers to the
        // local arrays, which outlive the call.
        overlays::DrawAllRois(&s.model, 3, 1, c.mark, c.drag, [&](int i) {
            return overlays::RegionCells{list[i], &ids[i], &values[i]};
        });
        std::vector<std::string> texts;
        for (const auto& shape : s.canvas.shapes)
            if (shape.kind == Kind::Text) texts.push_back(shape.text);
        std::vector<std::string> expected{"A: 1", "B: 2", "C: 3"};
        if (!c.active_texts) expected = {"A: 1", "C: 3"};
        EXPECT_EQ(texts, expected);
        // The shapes of the second region follow the first region's text.
        std::size_t i = 0;
        while (s.canvas.shapes[i].kind != Kind::Text) ++i;
        // A statistics region records its text last, so the shape after the first text belongs to
        // the active region.
        ++i;
        EXPECT_EQ(s.canvas.shapes[i].pen.color, c.active_colour);
        EXPECT_EQ(s.canvas.shapes[i].pen.mode, c.active_mode);
        // The colour of the active region must not spread to its neighbours, so the first one
        // stays blue.
        EXPECT_EQ(s.canvas.shapes[0].pen.color, platform::ColorBlue);
        EXPECT_EQ(s.canvas.shapes.back().kind, Kind::Text);
    }
}

TEST(OverlayCulling, RegionsWhollyOutsideTheBoundsDrawNothingButTheirTextsCount) {
    const platform::CanvasRect view{0, 0, 100, 100};
    struct Case {
        const char* name;
        measurement::StatisticsWindow window;
        const char* label;
        bool drawn;
    };
    // A region is kept if its window or its text can meet the view. The 19-character label is 114
    // pixels wide and reaches from x = -60 to 54. Below the view, a window top of 115 puts the
    // text at 115 - 19 = 96, still inside, while 150 puts it at 131.
    const Case cases[] = {
        {"inside", {10, 10, 30, 30}, "S1", true},
        {"far away", {500, 500, 520, 520}, "S1", false},
        {"left of the view, its text reaching in", {-60, 40, -40, 50}, "a label long enough", true},
        {"far left, a short text", {-200, 40, -180, 50}, "S1", false},
        {"left of the view without text", {-60, 40, -40, 50}, "", false},
        {"below, its text just above the edge", {10, 115, 30, 130}, "S1", true},
        {"further below", {10, 150, 30, 160}, "S1", false},
        {"across the view", {-500, -500, 900, 900}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scope s;
        // The bounds are what the drawers cull against; a Scope that leaves them alone serves as
        // the full drawing.
        s.canvas.bounds = view;
        measurement::ROI roi;
        roi.kind = measurement::RoiKind::statistics_in_window;
        roi.statistics_window = c.window;
        DrawRoiOverlay(roi, &s.model, PenMode::Copy, platform::ColorBlue, c.label, "");
        EXPECT_EQ(!s.canvas.shapes.empty(), c.drawn);
        if (c.drawn) {
            Scope all;
            DrawRoiOverlay(roi, &all.model, PenMode::Copy, platform::ColorBlue, c.label, "");
            // A region that is drawn at all must be complete, with the same shapes in the same
            // order as without the view.
            EXPECT_EQ(s.canvas.Outline(), all.canvas.Outline());
        }
    }
}

TEST(OverlayCulling, APolylineKeepsItsSegmentsThatMeetTheBounds) {
    // Zoom 8: the centre line runs through every sample, 8 pixels apart from
    // (4, 4) to (244, 4); the view ends at column 99 (a pen's reach: 101).
    Scope all(8), s(8);
    s.canvas.bounds = {0, 0, 100, 100};
    measurement::ROI roi;
    roi.kind = measurement::RoiKind::profiling;
    roi.profile = Horizontal(0, 30, 0, 1);
    DrawRoiOverlay(roi, &all.model, PenMode::Copy, platform::ColorBlue, "", "");
    DrawRoiOverlay(roi, &s.model, PenMode::Copy, platform::ColorBlue, "", "");
    const auto kept = s.canvas.Outline(), every = all.canvas.Outline();
    const auto has = [](const std::vector<std::string>& v, const std::string& l) {
        return std::find(v.begin(), v.end(), l) != v.end();
    };
    EXPECT_TRUE(has(kept, "line 4,4 12,4"));
    // This segment starts at column 100, just past the view, but within the reach of the pen, so
    // it must stay.
    EXPECT_TRUE(has(kept, "line 100,4 108,4"));
    EXPECT_FALSE(has(kept, "line 108,4 116,4"));
    EXPECT_TRUE(has(every, "line 108,4 116,4"));
    // Counts the horizontal segments at y = 4, whose two ends both have that y; the edges of the
    // end squares do not match.
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const std::string& l) { return l.find(",4 ") != l.npos && l.rfind(",4") + 2 == l.size(); }),
              13);  // 12 segments from 4 to 100, and 100 to 108
    // What is left out is exactly the centre line's far segments.
    std::vector<std::string> expected;
    for (const std::string& l : every) {
        // Takes the starting x from behind "line " and picks the centre segments from 108 on. The
        // square at the far end, around (244, 4), stays in the expected list, since only the
        // polyline is thinned segment by segment.
        const bool far_centre = l.size() > 5 && l.rfind(",4") + 2 == l.size() && std::stoi(l.substr(5)) >= 108;
        if (!far_centre) expected.push_back(l);
    }
    EXPECT_EQ(kept, expected);
}

}  // namespace

// Whatever a region's kind, mode, zoom and place, the culling leaves out
// none of its shapes (their boxes, texts by their metrics) that meet the view.
TEST(OverlayCulling, CullingKeepsEveryShapeThatMeetsTheView) {
    using measurement::RoiKind;
    measurement::ROI regions[] = {OfKind(RoiKind::profiling), PenetroRegion(10, 12, 5, 40, 30, 4),
                                  OfKind(RoiKind::statistics_in_window), FrameRegion({5, 30}, {35, 10}),
                                  OfKind(RoiKind::circular_anotation)};
    regions[0].profile = Horizontal(10, 40, 20, 5);
    // With osd on and two different marks the profile also draws its marker lines, the arrow and
    // the value, which reach well beyond the band.
    regions[0].profile.osd = true;
    regions[0].profile.mark_a = 5;
    regions[0].profile.mark_b = 25;
    regions[2].statistics_window = {30, 5, 12, 25};
    regions[4].circ_anotation = {20, 20, 9, "", false};
    const platform::CanvasRect view{0, 0, 100, 100};
    // Tells whether a shape's box touches the view. The sums are made in 64 bits so that a
    // saturated coordinate plus a text width cannot overflow, and the view's right and bottom
    // edges are exclusive.
    const auto meets = [&](const RecordingCanvas::Shape& shape) {
        std::int64_t x0 = std::min(shape.a.x, shape.b.x), x1 = std::max(shape.a.x, shape.b.x);
        std::int64_t y0 = std::min(shape.a.y, shape.b.y), y1 = std::max(shape.a.y, shape.b.y);
        // A text is recorded by its top left corner alone, so its box comes from its length and
        // the fixed metrics.
        if (shape.kind == Kind::Text) {
            x0 = shape.a.x, y0 = shape.a.y;
            x1 = x0 + std::int64_t(shape.text.size()) * kCw, y1 = y0 + kTh;
        }
        for (const platform::CanvasPoint& p : shape.points) {
            x0 = std::min<std::int64_t>(x0, p.x), x1 = std::max<std::int64_t>(x1, p.x);
            y0 = std::min<std::int64_t>(y0, p.y), y1 = std::max<std::int64_t>(y1, p.y);
        }
        return x1 >= view.left && x0 < view.right && y1 >= view.top && y0 < view.bottom;
    };
    // A polyline's segments that miss the view may be left out too.
    const auto in_view = [&](const Scope& s) {
        std::vector<std::string> kept;
        const std::vector<std::string> outline = s.canvas.Outline();
        for (std::size_t i = 0; i < outline.size(); ++i)
            if (meets(s.canvas.shapes[i])) kept.push_back(outline[i]);
        return kept;
    };
    // The regions sit near image pixel (20, 20): they are swept across the
    // view, with texts and without (whose reach would hide a box too small).
    std::vector<std::pair<int, int>> places;
    // Sweeps one line across the view at y = 50 and one down it at x = 50, in steps of 4 pixels
    // from -200 to 296. That makes 250 places, beginning and ending well outside the view.
    for (int t = -200; t < 300; t += 4) places.insert(places.end(), {{t, 50}, {50, t}});
    const std::pair<const char*, const char*> texts[] = {{"R1", "2.5 mm"}, {"", ""}};
    for (int k = 0; k < 5; ++k)
        for (PenMode mode : {PenMode::Copy, PenMode::Xor})
            for (float zoom : {0.5f, 3.0f, 8.0f}) {
                Scope culled(zoom), all(zoom);
                culled.canvas.bounds = view;
                // This is the screen position of image pixel 20 before the offset. At zoom 3 it is
                // 60, and a place at x = 50 needs the offset 60 - 50 = 10.
                const int anchor = int(20 * zoom);
                for (const auto& [x, y] : places)
                    for (const auto& [label, value] : texts) {
                        for (Scope* s : {&culled, &all}) {
                            s->model.offset_x = anchor - x;
                            s->model.offset_y = anchor - y;
                            // Both scopes are reused for all the places of a zoom, so the shapes
                            // of the place before have to go first.
                            s->canvas.shapes.clear();
                        }
                        DrawRoiOverlay(regions[k], &culled.model, mode, platform::ColorBlue, label, value);
                        DrawRoiOverlay(regions[k], &all.model, mode, platform::ColorBlue, label, value);
                        const std::string where = "kind " + std::to_string(k) + " zoom " + std::to_string(zoom) +
                                                  " at " + std::to_string(x) + "," + std::to_string(y) + " " + label;
                        // Both drawings are reduced to the shapes that meet the view before they
                        // are compared: the culled one may lack shapes outside it, but none
                        // inside, and their order must agree.
                        ASSERT_EQ(in_view(culled), in_view(all)) << where;
                    }
            }
}
