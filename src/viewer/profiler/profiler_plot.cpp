/*
 * Paints a profile as a curve with axes, markers and edge line, and turns mouse movements over it
 * into marker positions. PaintPlot lays down the frame first, then the axes, curve, markers and
 * edge line, each over what came before. It leaves plot_left, plot_right and x_step in the model,
 * and the mouse handlers use these to turn a screen x back into a sample index. An x_step of 0 or
 * less means there is no usable scale, so the press, move, release and leave handlers then return
 * at once. The range fields override the data's own minimum and maximum at the next paint.
 */
#include "viewer/profiler/profiler_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controls/float_format.h"
#include "foundation/constants.h"
#include "foundation/rounding.h"
#include "measurement/roi.h"
#include "platform/canvas.h"
#include "platform/ui_locale.h"

namespace profiler {

const char* const kPlotValueCaption = "gv (grey value)";

namespace {

using platform::Canvas;
using platform::CanvasPoint;

constexpr platform::Color kGrey = platform::RgbColor(128, 128, 128);
constexpr platform::Color kGreen = platform::RgbColor(0, 128, 0);
// A bound for the tick and grid loops beyond the positions' own advance.
constexpr int kMaxGridLines = 100000;

// Every number label except the whole-number positions goes through here, so that widths are
// measured on text with the same decimal separator as the text drawn.
std::string Format(const char* picture, double v) {
    return controls::FormatFloat(picture, v, platform::UiDecimalSeparator());
}

int Half(int v) { return v / 2; }

void Line(Canvas& c, int x0, int y0, int x1, int y1) {
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
}

// Sets all four pen attributes, so no caller inherits a dotted style or a colour from the step
// painted before.
void SetPen(Canvas& c, platform::PenStyle style, platform::Color color) {
    c.pen.mode = platform::PenMode::Copy;
    c.pen.style = style;
    c.pen.color = color;
    c.pen.width = 1;
}

// The value axis: screen height of a value, linear or by decades above y_lo.
struct ValueScale {
    bool log = false;
    double y_lo = 0;
    double S = 0;  // pixels per unit (linear) or per decade (logarithmic)
    int bottom = 0;
    // The 1 added to both sides keeps a grey value of 0 on the logarithmic axis; y_lo itself maps
    // to 0 in both modes.
    double F(double v) const { return log ? std::log10((v + 1) / (y_lo + 1)) : v - y_lo; }
    int Y(double v) const {
        // Screen y grows downwards, hence the subtraction: with bottom 200, S 0.5 and y_lo 100,
        // the value 200 lands on y 150. The clamp to half the int range leaves callers room to add
        // or subtract text sizes without overflow.
        const std::int64_t y = std::int64_t(bottom) - RoundHalfUp(F(v) * S);
        return int(std::clamp<std::int64_t>(y, INT32_MIN / 2, INT32_MAX / 2));
    }
};

}  // namespace

// Rounds down to a round number: t = 37 has the decade 10 and r = 3.7, which gives 20. The factor
// 10 is reached only when rounding in the logarithm puts the decade one too low. The 0 for
// unusable input makes the callers' step in pixels 0, and they then draw no grid.
double PlotTickStep(double t) {
    if (!(t > 0) || !std::isfinite(t)) return 0;
    const double decade = std::pow(10.0, std::floor(std::log10(t)));
    const double r = t / decade;
    return decade * (r >= 10 ? 10 : r >= 5 ? 5 : r >= 2 ? 2 : 1);
}

// Rounds up where PlotTickStep rounds down: 37 gives 50 and 70 gives 100, so the step is not
// smaller than the distance asked for.
double PlotLogStep(double v) {
    if (!(v > 0) || !std::isfinite(v)) return 0;
    const double decade = std::pow(10.0, std::floor(std::log10(v)));
    return decade * (v / decade > 5 ? 10 : 5);
}

// The comparisons are strict, so a step of exactly 1 still gets one decimal, while 20 gets none.
const char* PositionLabelFormat(double step) {
    if (step > 1) return "0";
    if (step > 0.1) return "0.0";
    if (step > 0.01) return "0.00";
    if (step > 0.001) return "0.000";
    return "0.####";
}

const char* LinearLabelFormat(double step) {
    if (step >= 100) return "0";
    if (step >= 1) return "0.#";
    if (step >= 0.1) return "0.0#";
    if (step >= 0.01) return "0.00#";
    if (step >= 0.001) return "0.000#";
    return "0.####";
}

// Same thresholds as the linear labels except for the case from 100 up: a step of 500 keeps the
// optional decimal here.
const char* LogLabelFormat(double step) {
    if (step >= 1) return "0.#";
    if (step >= 0.1) return "0.0#";
    if (step >= 0.01) return "0.00#";
    if (step >= 0.001) return "0.000#";
    return "0.####";
}

namespace {

// The plot's box inside its margins and the sizes its labels are placed by.
struct PlotFrame {
    int th = 0;  // the text height
    int g = 0;   // the margin unit
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The white ground and the box, its left margin wide enough for the labels
// of the value range's ends.
PlotFrame PaintFrame(Canvas& c, int width, int height, double y_lo, double y_hi) {
    c.brush.style = platform::BrushStyle::Solid;
    c.brush.color = platform::ColorWhite;
    SetPen(c, platform::PenStyle::Solid, platform::ColorWhite);
    c.Rectangle(0, 0, width, height);
    c.font_color = platform::ColorBlack;

    PlotFrame f;
    f.th = c.TextHeight("65535");
    // All margins derive from the text height: with th = 15, g is 7 and top is 2 * 7 + 15 = 29,
    // which leaves room above the box for the caption and the marker heads.
    f.g = std::max(Half(f.th), 5);
    // Sizes in 64 bits: the paint box's size is the caller's.
    const std::int64_t label_width = std::max(c.TextWidth(Format("0", y_lo)), c.TextWidth(Format("0", y_hi)));
    const auto fit = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    f.left = fit(label_width + 2 * f.g);
    f.right = fit(std::int64_t(width) - 2 * f.g);
    f.top = fit(2 * std::int64_t(f.g) + f.th);
    f.bottom = fit(std::int64_t(height) - 2 * f.g - f.th);

    SetPen(c, platform::PenStyle::Solid, platform::ColorBlack);
    c.MoveTo(f.left, f.bottom);
    c.LineTo(f.left, f.top);
    c.LineTo(f.right, f.top);
    c.LineTo(f.right, f.bottom);
    c.LineTo(f.left, f.bottom);
    return f;
}

// The position axis' grid and labels: pixels, millimetres when the pixel
// size is known, line pairs per unit for the spectrum; the unit at its end.
void PaintPositionAxis(Canvas& c, const PlotFrame& f, const measurement::Profile& p, std::uint32_t n, float x_step,
                       double pixel_size_mm, bool spectrum) {
    SetPen(c, platform::PenStyle::Dot, kGrey);
    const int left = f.left, right = f.right;
    const double span = double(right) - left;
    const double dx = std::fabs(double(p.end_x) - p.start_x), dy = std::fabs(double(p.end_y) - p.start_y);
    const double L = std::sqrt(dx * dx + dy * dy);
    // Image length covered by one sample, taking one sample per pixel of the longer side: dx = 30
    // and dy = 40 give L = 50 and s = 1.25. A line shorter than half a pixel gets 0, which leaves
    // the axis without grid but still with its unit.
    const double s = L >= 0.5 ? L / std::max(dx, dy) : 0;
    const double s_mm = pixel_size_mm * s;
    double k = 0, t = 0;
    if (spectrum) {
        const double d = s_mm > 0 ? s_mm : s;
        // k is screen pixels per axis unit. The spectrum's right end is the highest frequency the
        // sampling can hold, 1 / (2 * d): with d = 0.5 mm that is 1 lp/mm across the whole span.
        k = 2 * span * d;
        if (d > 0) {
            const int w = std::max(c.TextWidth(Format("0.###", 1 / (2 * d))),
                                   c.TextWidth(Format("0.###", 1 / (2 * d * n))));
            t = 4 * w / k;
        }
    } else if (s_mm > 0) {
        k = x_step / s_mm;
        const int w = std::max(c.TextWidth(Format("0.###", s_mm)), c.TextWidth(Format("0", n * s_mm)));
        t = 4 * w / k;
    } else if (s > 0) {
        // Four label widths is the wanted tick distance. With 4 screen pixels per sample and s =
        // 1.25, k is 3.2; a label 24 wide gives t = 30, so the step is 20 and P is 64 screen
        // pixels. The lower bound of 1 keeps the whole-number labels from repeating.
        k = x_step / s;
        const int w = c.TextWidth(std::to_string(n));
        t = std::max(4 * w / k, 1.0);
    }
    const double step = PlotTickStep(t);
    const double P = step * k;
    const char* unit = spectrum ? (s_mm > 0 ? "  lp/mm" : "  lp/pix") : (s_mm > 0 ? "  mm" : "  pixel");
    const int unit_width = c.TextWidth(unit);
    if (k > 0 && P > 0 && std::isfinite(P)) {
        const double label_room = std::floor(3.0 * unit_width / 2);
        double x = left + P;
        // Stopping a quarter step short of the right edge avoids a grid line crowding the frame.
        for (int lines = 0; x < right - P / 4 && lines < kMaxGridLines; ++lines) {
            const int xi = RoundHalfUp(x);
            Line(c, xi, f.top, xi, f.bottom);
            // Within one and a half unit widths of the right edge the line is drawn without its
            // label, which would run into the unit text.
            if (right - x > label_room) {
                const double v = (x - left) / k;
                const std::string label = spectrum || s_mm > 0 ? Format(PositionLabelFormat(step), v)
                                                               : std::to_string(RoundHalfUp(v));
                const double lx = x - Half(c.TextWidth(label));
                c.TextOut(ubrix::SaturateCast<int>(std::trunc(lx)), f.bottom + f.g, label);
            }
            const double next = x + P;
            // Ends the loop when P is too small to change x in double precision.
            if (!(next > x)) break;
            x = next;
        }
    }
    c.TextOut(right - unit_width, f.bottom + f.g, unit);
}

// Grid lines by decades from y_hi down, finer steps in the lower decades,
// labels where they do not overlap the last one.
void PaintLogGrid(Canvas& c, const PlotFrame& f, const ValueScale& scale, double y_hi) {
    const int th = f.th;
    // h is half a text height expressed in decades, and shrink is the share of v + 1 that such a
    // distance covers below v. With th = 16 and S = 80, h is 0.1 and shrink about 0.206; for y_hi
    // = 4095 that asks for about 842, so the step is 1000 and the lines start at 4000.
    const double h = 0.5 * th / scale.S;
    const double shrink = 1 - std::pow(10.0, -h);
    double o = PlotLogStep(shrink * (y_hi + 1));
    // Starting one text height above the canvas lets the first line pass the distance test below
    // and get its label.
    int last = -th;
    double q = o > 0 ? std::floor(y_hi / o) * o : scale.y_lo - 1;
    for (int lines = 0; q >= scale.y_lo && o > 0 && lines < kMaxGridLines; ++lines) {
        const int Y = scale.Y(q);
        if (Y != f.top && Y != f.bottom) Line(c, f.left, Y, f.right, Y);
        // Lines can lie closer together than labels may, so a label needs more than two text
        // heights from the last one drawn; its line is drawn either way.
        if (std::int64_t(Y) - last > 2 * std::int64_t(th)) {
            const std::string label = Format(LogLabelFormat(o), q);
            c.TextOut(f.left - f.g - c.TextWidth(label), Y - Half(th), label);
            last = Y;
        }
        // Reaching the step itself: the next decade down gets finer steps.
        if (std::fabs(q - o) <= o * 1e-9) o = PlotLogStep(shrink * (q + 1));
        const double next = q - o;
        if (!(next < q)) break;
        q = next;
    }
}

// Evenly stepped grid lines, each labelled.
void PaintLinearGrid(Canvas& c, const PlotFrame& f, const ValueScale& scale) {
    const double S = scale.S, y_lo = scale.y_lo;
    // Aims at four text heights between lines, rounded down to a round step: th = 15 and S = 0.5
    // ask for 120 and get 100, which is LP = 50 screen pixels.
    const double lstep = PlotTickStep(4.0 * f.th / S);
    const double LP = lstep * S;
    if (!(LP > 0 && std::isfinite(LP))) return;
    // Picks the lowest multiple of the step at least 2 pixels above the bottom edge, so no line
    // falls on the frame. With y_lo = 100 in the example above, this is ceil(52 / 50) = 2, the
    // value 200, drawn 50 pixels above the bottom.
    const double first = std::ceil((S * y_lo + 2) / LP);
    double Y = f.bottom - (first * LP - y_lo * S);
    for (int lines = 0; Y > f.top + LP / 4 && lines < kMaxGridLines; ++lines) {
        const int yi = RoundHalfUp(Y);
        Line(c, f.left, yi, f.right, yi);
        const double v = (f.bottom - Y) / S + y_lo;
        const std::string label = Format(LinearLabelFormat(lstep), v);
        c.TextOut(f.left - f.g - c.TextWidth(label),
                  ubrix::SaturateCast<int>(std::trunc(Y - Half(f.th))), label);
        const double next = Y - LP;
        if (!(next < Y)) break;
        Y = next;
    }
}

// The value axis over [y_lo, y_hi]: a single value is one red line; a range
// gets its grid. The logarithm needs values above -1: a script may have asked
// for it on a derivative, which is shown linear then. Returns whether the
// scale can draw a curve.
bool PaintValueAxis(Canvas& c, const PlotFrame& f, double y_lo, double y_hi, bool log_y, ValueScale* scale) {
    // Filled in before the cases split, because F below reads log and y_lo, and PaintCurve uses
    // the same scale afterwards.
    scale->bottom = f.bottom;
    scale->y_lo = y_lo;
    scale->log = log_y && y_lo > -1;
    bool curve = false;
    if (y_lo == y_hi) {
        const std::string label = Format("0.0###", y_lo);
        const int ym = int((std::int64_t(f.top) + f.bottom) / 2);
        c.TextOut(f.left - f.g - c.TextWidth(label), ym, label);
        SetPen(c, platform::PenStyle::Solid, platform::ColorRed);
        Line(c, f.left, ym, f.right, ym);
    } else if (y_lo < y_hi) {
        // Stretches the range over the box height: 0 to 999 on a logarithmic axis is 3 decades, so
        // a box 300 pixels high gives S = 100. Reversed limits skip this branch, S stays 0 and no
        // curve is drawn.
        scale->S = (double(f.bottom) - f.top) / scale->F(y_hi);
        curve = scale->S > 0 && std::isfinite(scale->S);
    }
    if (curve && scale->log)
        PaintLogGrid(c, f, *scale, y_hi);
    else if (curve)
        PaintLinearGrid(c, f, *scale);
    return curve;
}

// The values as a staircase (zero order) or joined points (first order).
void PaintCurve(Canvas& c, const PlotFrame& f, const ValueScale& scale, const float* v, std::uint32_t n,
                float x_step, bool zero_order) {
    SetPen(c, platform::PenStyle::Solid, platform::ColorRed);
    const int left = f.left;
    std::vector<CanvasPoint> points;
    // Needs at least one value; PaintPlot only comes here with two or more. Each sample holds its
    // level until halfway to the next: with n = 3 and x_step = 10 the jumps are at left + 5 and
    // left + 15, and the last level runs on to the right edge. That makes 2 * n points.
    if (zero_order) {
        points.reserve(2 * std::size_t(n));
        points.push_back({left, scale.Y(v[0])});
        double x = left + double(x_step) / 2;
        for (std::uint32_t i = 1; i < n; ++i) {
            const int xi = RoundHalfUp(x);
            points.push_back({xi, scale.Y(v[i - 1])});
            points.push_back({xi, scale.Y(v[i])});
            x += x_step;
        }
        points.push_back({f.right, scale.Y(v[n - 1])});
    } else {
        points.reserve(n);
        points.push_back({left, scale.Y(v[0])});
        double x = left + double(x_step);
        for (std::uint32_t i = 1; i < n; ++i) {
            points.push_back({ubrix::SaturateCast<int>(std::trunc(x)), scale.Y(v[i])});
            x += x_step;
        }
    }
    c.Polyline(points);
}

// Rejects the absent marker -1 as well as positions past the samples: with n = 100, 99.7 is drawn
// and 100 is not. A marker that passes can be truncated to a valid sample index, which
// PaintEdgeLine relies on.
bool MarkerDrawn(float m, std::uint32_t n) { return m >= 0 && std::floor(double(m)) < double(n); }
int MarkerX(const PlotFrame& f, float m, float x_step) { return RoundHalfUp(double(m) * x_step) + f.left; }

// Each marker shown: a line through the plot and a filled arrow head above it.
void PaintMarkers(Canvas& c, const PlotFrame& f, const measurement::Profile& p, std::uint32_t n, float x_step) {
    const int g = f.g, th = f.th;
    const std::pair<float, platform::Color> markers[] = {{p.mark_a, platform::ColorLime},
                                                         {p.mark_b, platform::ColorBlue}};
    for (auto [m, fill] : markers) {
        if (!MarkerDrawn(m, n)) continue;
        const int xm = MarkerX(f, m, x_step);
        SetPen(c, platform::PenStyle::Solid, platform::ColorBlack);
        Line(c, xm, f.bottom, xm, f.top - g - th);
        c.brush.color = fill;
        c.Polygon({{xm, f.top - g}, {xm - g / 3, f.top - g - th}, {xm + g / 3, f.top - g - th}});
    }
    // Back to white, as PaintFrame set it, so the last marker's fill does not stay on the canvas.
    c.brush.color = platform::ColorWhite;
}

// The green line of an edge measured between its levels, from marker to
// marker: 16 % to 84 % joins the profile's minimum and maximum, 50 % to 84 %
// the value at the lower marker and the maximum.
void PaintEdgeLine(Canvas& c, const PlotFrame& f, const ValueScale& scale, const float* v, std::uint32_t n,
                   const measurement::Profile& p, float x_step, double min, double max) {
    // Interpolates between neighbouring samples: m = 2.25 between the values 10 and 14 gives 11.
    // On the last sample there is no right neighbour, so its own value is used.
    const auto at = [&](float m) {
        const std::uint32_t i = std::uint32_t(m);
        if (i + 1 >= n) return double(v[i]);
        return double(v[i]) + (double(m) - i) * (double(v[i + 1]) - v[i]);
    };
    const int xa = MarkerX(f, p.mark_a, x_step), xb = MarkerX(f, p.mark_b, x_step);
    const int y_max = scale.Y(max);
    // The direction decides which marker gets the maximum: the second on a rising edge, the first
    // on a falling one.
    const bool rising = v[std::uint32_t(p.mark_a)] < v[std::uint32_t(p.mark_b)];
    SetPen(c, platform::PenStyle::Solid, kGreen);
    if (p.marks_automation == measurement::kEdge16To84) {
        const int y_min = scale.Y(min);
        if (rising)
            Line(c, xa, y_min, xb, y_max);
        else
            Line(c, xa, y_max, xb, y_min);
    } else if (rising) {
        Line(c, xa, scale.Y(at(p.mark_a)), xb, y_max);
    } else {
        Line(c, xa, y_max, xb, scale.Y(at(p.mark_b)));
    }
}

}  // namespace

// Recomputes the whole geometry at each paint, so a changed size, range or sample count reaches
// the mouse handlers only after a repaint.
void ProfilerModel::PaintPlot(platform::Canvas& c, int width, int height) {
    const controls::EditableFloatModel& lo_field = edits().PlotYMin;
    const controls::EditableFloatModel& hi_field = edits().PlotYMax;
    const double y_lo = lo_field.HasValidValue() ? lo_field.Value : value_min;
    const double y_hi = hi_field.HasValidValue() ? hi_field.Value : value_max;
    const PlotFrame f = PaintFrame(c, width, height, y_lo, y_hi);
    plot_left = f.left;
    plot_right = f.right;
    // Reset before the early returns, so a plot that could not be laid out does not leave an old
    // scale for the mouse.
    x_step = -1;
    // A plot without room inside its margins has nothing to scale by.
    if (f.right <= f.left || f.bottom <= f.top) return;
    c.TextOut(f.left - Half(c.TextWidth("0")), f.bottom + f.g, "0");

    const measurement::ROI* r = Roi();
    const std::uint32_t n = values.size();
    if (!r || n < 2) return;
    const measurement::Profile& p = r->profile;
    // The first sample sits on the left edge and the last on the right: 400 pixels and 101 samples
    // give 4 pixels a step. The check for n < 2 above keeps the divisor from being 0.
    x_step = float((double(f.right) - f.left) / (n - 1));

    PaintPositionAxis(c, f, p, n, x_step, double(host().PixelSizeMm()), Checked(ProfilerBox::FT));
    ValueScale scale;
    const bool curve = PaintValueAxis(c, f, y_lo, y_hi, p.log_y, &scale);
    if (curve) PaintCurve(c, f, scale, values.data(), n, x_step, representation_index_ == kZeroOrder);
    c.TextOut(f.g, f.top - f.g - f.th, kPlotValueCaption);

    PaintMarkers(c, f, p, n, x_step);
    const int mode = p.marks_automation;
    const bool edge_levels = mode == measurement::kEdge16To84 || mode == measurement::kEdge50To84;
    // The edge line is straight between two levels, which fits only the linear axis, and it needs
    // both markers for its ends.
    if (curve && edge_levels && MarkerDrawn(p.mark_a, n) && MarkerDrawn(p.mark_b, n) && !Checked(ProfilerBox::LogY))
        PaintEdgeLine(c, f, scale, values.data(), n, p, x_step, Reading(Readout::Min).value,
                      Reading(Readout::Max).value);
}

// ---- the plot mouse ----

namespace {

// The sample index under a mouse x; whole indices for the staircase.
float IndexAt(const ProfilerModel& m, int x, std::uint32_t n) {
    if (x <= m.plot_left) return 0;
    if (x >= m.plot_right) return float(n - 1);
    const float q = float(x - m.plot_left) / m.x_step;
    return m.RepresentationIndex() == kZeroOrder ? float(RoundHalfUp(q)) : q;
}

}  // namespace

// Without Ctrl, left starts placing markers, right starts shifting them together, and middle only
// refreshes the readouts. With Ctrl, left removes the nearer marker, or clears both when one is
// already absent, and right clears both.
void ProfilerModel::OnProfilePlotPaintBoxMouseDown(PlotButton button, bool ctrl, int x, int y) {
    const std::uint32_t n = values.size();
    if (x_step <= 0 || n == 0) return;
    ShowAutomation(kManualMeasurements);
    const float q = IndexAt(*this, x, n);
    if (!ctrl) {
        switch (button) {
            case PlotButton::Left: drag_mode = 1; break;
            case PlotButton::Right:
                drag_mode = 2;
                drag_anchor = q;
                break;
            case PlotButton::Middle: drag_mode = 0; break;
        }
        // IndexAt never returns -1, so this forces the move handler past its unchanged-position
        // test, and a click without movement already sets a marker.
        cursor = -1;
        OnProfilePlotPaintBoxMouseMove(ctrl, x, y);
    } else if (button == PlotButton::Middle) {
        return;
    } else if (const measurement::ROI* r = Roi()) {
        const float a = r->profile.mark_a, b = r->profile.mark_b;
        if (button == PlotButton::Right || a == -1 || b == -1) {
            SetMarkers(-1, -1);
        } else if (std::fabs(q - a) < std::fabs(q - b)) {
            SetMarkers(-1, b);
        } else {
            SetMarkers(a, -1);
        }
    }
    host().InvalidateDisplay();
}

void ProfilerModel::OnProfilePlotPaintBoxMouseMove(bool, int x, int) {
    const std::uint32_t n = values.size();
    if (x_step <= 0 || n == 0) return;
    const float q = IndexAt(*this, x, n);
    // Movement within the same sample position does no work; this matters most for the staircase,
    // whose positions are whole indices.
    if (q == cursor) return;
    cursor = q;
    const measurement::ROI* r = Roi();
    if (!r) return;
    const float A = r->profile.mark_a, B = r->profile.mark_b;
    if (drag_mode == 1) {
        // Placing keeps the first marker at or below the second. Pressing at 10 on an empty plot
        // sets the first, and dragging to 14 sets the second.
        if (A < 0 && B < 0) {
            SetMarkers(q, B);
        } else if (A < 0) {
            if (q < B)
                SetMarkers(q, B);
            else
                SetMarkers(B, q);
        } else if (B < 0 || B >= float(n)) {
            if (q < A)
                SetMarkers(q, A);
            else
                SetMarkers(A, q);
        } else if (q < A) {
            SetMarkers(q, B);
        } else if (q > B) {
            SetMarkers(A, q);
        } else if (B - q > q - A) {
            SetMarkers(q, B);
        } else {
            SetMarkers(A, q);
        }
    } else if (drag_mode == 2) {
        // The anchor moves along with every step, so delta is the shift since the last move, not
        // since the press.
        float delta = q - drag_anchor;
        float a = A, b = B;
        if (A != -1) {
            a = A + delta;
            // The shift stops at the first sample, both keeping their distance.
            if (a < 0) {
                delta -= a;
                a = 0;
            }
        }
        if (B != -1) b = std::max(B + delta, 0.0f);
        SetMarkers(a, b);
        drag_anchor = q;
    } else {
        UpdateReadouts();
    }
}

void ProfilerModel::OnProfilePlotPaintBoxMouseUp() {
    if (x_step <= 0) return;
    drag_mode = 0;
    host().InvalidateDisplay();
}

// Unlike the mouse-up handler, this does not depend on x_step, so a drag can be ended after the
// plot has lost its scale; without a drag it does nothing.
void ProfilerModel::EndPlotDrag() {
    if (drag_mode == 0) return;
    drag_mode = 0;
    host().InvalidateDisplay();
}

void ProfilerModel::OnProfilePlotPaintBoxMouseLeave() {
    if (x_step <= 0) return;
    // -1 stands for no sample under the mouse, and must be set before the readouts are refreshed.
    // Markers and a running drag are left as they are.
    cursor = -1;
    UpdateReadouts();
}

// ---- the plot range fields ----

void ProfilerModel::OnPlotRangeManualChange() {
    controls::EditableFloatModel& lo = edits().PlotYMin;
    controls::EditableFloatModel& hi = edits().PlotYMax;
    // Without a drawn profile a typed range has no meaning, so both fields go back to undefined.
    if (x_step <= 0) {
        lo.Value = UndefinedFloat;
        hi.Value = UndefinedFloat;
        view().UpdateText(ProfilerEdit::PlotYMin);
        view().UpdateText(ProfilerEdit::PlotYMax);
        return;
    }
    // Each field limits the other: with 100 and 400 entered, the lower may go up to 400 and the
    // upper down to 100. A field without a valid value leaves that side open, with UndefinedFloat
    // as the outermost bound.
    lo.Min = -UndefinedFloat;
    lo.Max = hi.HasValidValue() ? hi.Value : UndefinedFloat;
    view().UpdateText(ProfilerEdit::PlotYMin);
    hi.Min = lo.HasValidValue() ? lo.Value : -UndefinedFloat;
    hi.Max = UndefinedFloat;
    view().UpdateText(ProfilerEdit::PlotYMax);
    view().InvalidatePlot();
}

// Puts the clicked field back to the data's own extreme and moves the other field's limit with it,
// as the old limit belonged to the replaced value. Other senders change nothing and cause no
// repaint.
void ProfilerModel::OnPlotRangeDblClick(ProfilerEdit sender) {
    controls::EditableFloatModel& lo = edits().PlotYMin;
    controls::EditableFloatModel& hi = edits().PlotYMax;
    if (sender == ProfilerEdit::PlotYMin) {
        if (lo.Value != value_min) lo.Value = value_min;
        hi.Min = value_min;
        hi.Max = UndefinedFloat;
    } else if (sender == ProfilerEdit::PlotYMax) {
        if (hi.Value != value_max) hi.Value = value_max;
        lo.Min = -UndefinedFloat;
        lo.Max = value_max;
    } else {
        return;
    }
    view().UpdateText(ProfilerEdit::PlotYMin);
    view().UpdateText(ProfilerEdit::PlotYMax);
    view().InvalidatePlot();
}

}  // namespace profiler
