/*
 * Keeps the edits, track bars, check boxes and histogram plot in step with the display's black,
 * white, gamma, latitude warning and negative view. The setters and optimisations meet in
 * ApplyLevers, which writes the display and then moves the bars. User moves run the other way: a
 * bar's handler updates its edit, and OnInteractiveChange turns the difference from the display
 * into commands for the host. The two directions can re-enter each other, so state is stored
 * before a handler runs and equal values return early. ImageChanged refreshes the histogram that
 * the plot and the whole-image optimisations read.
 */
#include "viewer/levers/levers_model.h"

#include <algorithm>
#include <cmath>

#include "foundation/image_rect.h"
#include "foundation/numeric_convert.h"
#include "platform/c_locale.h"
#include "viewer/display/glimmet_model.h"
#include "viewer/levers/levers_math.h"

namespace levers {

namespace {

// What a float edit shows is what it holds: v is read back from its text.
void SetShown(controls::EditableFloatModel& edit, float v) {
    edit.Value = v;
    edit.UpdateText('.');
}

// Pairs BeginWait with EndWait on every return path; copying is deleted because a copy would end a
// wait it never began.
class WaitCursorScope {
public:
    explicit WaitCursorScope(LeversHost& host) : host_(host) { host_.BeginWait(); }
    ~WaitCursorScope() { host_.EndWait(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    LeversHost& host_;
};

// Indexed by int(Box), so the order must match the enum's values.
const char* const kBoxSetting[3] = {"levers_log_histogram", "levers_latitude_warning", "levers_display_negative"};

}  // namespace

LeversModel::LeversModel(LeversHost& host, LeversEdits edits)
    : black(edits.black),
      white(edits.white),
      gamma(edits.gamma),
      keep_area(edits.keep_area),
      histogram_start(edits.histogram_start),
      histogram_end(edits.histogram_end),
      host_(host) {
    // Set once: nothing changes the four mapping edits' limits, and the
    // histogram range's follow black and white (ApplyLevers).
    const auto int_edit = [](controls::EditableIntModel& e, int value) {
        e.Min = 0;
        e.Max = 65535;
        e.Value = value;
    };
    const auto float_edit = [](controls::EditableFloatModel& e, float min, float max, int decimals, float value) {
        e.Min = min;
        e.Max = max;
        e.Decimals = std::uint8_t(decimals);
        e.Value = value;
    };
    // Edits and bars start in agreement, so no handler has to run and the host is not called here;
    // 128 is the bar position of gamma 1.0.
    int_edit(black, 0);
    int_edit(white, 65535);
    float_edit(gamma, 0.1f, 8.0f, 2, 1.0f);
    float_edit(keep_area, 1.0f, 100.0f, 1, 99.0f);
    int_edit(histogram_start, 0);
    int_edit(histogram_end, 65535);
    bars_[int(Bar::Black)] = {0, 65535, 0};
    bars_[int(Bar::White)] = {0, 65535, 65535};
    bars_[int(Bar::Gamma)] = {kGammaTrackMin, kGammaTrackMax, 128};
}

void LeversModel::Initialise(bool log_histogram, bool latitude_warning, bool negative, float keep_area_percent) {
    ResetLevers();
    SetChecked(Box::LogYScale, log_histogram);
    SetChecked(Box::LatitudeWarning, latitude_warning);
    SetChecked(Box::Negative, negative);
    // Not range-checked: a stored value outside 1..100 stands invalid.
    SetShown(keep_area, keep_area_percent);
    // The controls start from the model's state, also where nothing changed.
    for (Box box : {Box::LogYScale, Box::LatitudeWarning, Box::Negative}) host_.ShowChecked(box);
    for (Bar bar : {Bar::Black, Bar::White, Bar::Gamma}) host_.ShowTrackBar(bar);
    host_.ShowEdits();
}

// ---------------------------------------------------------------- operations

void LeversModel::ResetLevers() {
    // Unlike the setters, this runs without a display and without comparing. Black 0 and white
    // 65535 leave 0 and 65535 as the only valid histogram limits, so ApplyLevers also opens the
    // plot to the full range.
    black.Value = 0;
    white.Value = 65535;
    SetShown(gamma, 1.0f);
    ApplyLevers();
}

// Compares with the display, not the edits, so a value that so far stands only in an edit still
// gets through, while a repeated command ends here. Without a display the call does nothing.
void LeversModel::SetBlackWhiteGamma(int b, int w, float g) {
    GlimmetModel* d = host_.Display();
    if (!d || (b == d->black && w == d->white && g == d->gamma)) return;
    black.Value = b;
    white.Value = w;
    if (gamma.Value != g) SetShown(gamma, g);
    ApplyLevers();
}

void LeversModel::SetBlackWhite(int b, int w) {
    GlimmetModel* d = host_.Display();
    if (!d || (b == d->black && w == d->white)) return;
    black.Value = b;
    white.Value = w;
    ApplyLevers();
}

// Only black is written; ApplyLevers takes white and gamma from their edits, so an invalid one
// there keeps the new black from the display too.
void LeversModel::SetBlackPoint(int b) {
    GlimmetModel* d = host_.Display();
    if (!d || b == d->black) return;
    black.Value = b;
    ApplyLevers();
}

void LeversModel::SetWhitePoint(int w) {
    GlimmetModel* d = host_.Display();
    if (!d || w == d->white) return;
    white.Value = w;
    ApplyLevers();
}

void LeversModel::SetGamma(float g) {
    GlimmetModel* d = host_.Display();
    if (!d || g == d->gamma) return;
    SetShown(gamma, g);
    ApplyLevers();
}

void LeversModel::SetLatitudeWarning(bool on) {
    GlimmetModel* d = host_.Display();
    if (!d || on == d->latitude_warning) return;
    // The box's handler runs the command once more; that nested run completes the change.
    SetChecked(Box::LatitudeWarning, on);
    // Fetched again because a command may have run in between. If the box already stood at this
    // state, no nested run took place and the code below makes the change itself.
    d = host_.Display();
    if (!d) return;
    if (d->latitude_warning != on) {
        d->latitude_warning = on;
        d->UpdateVideo();
    }
    host_.ShowMainLatitudeWarning(on);
}

void LeversModel::SetNegativeRepresentation(bool on) {
    GlimmetModel* d = host_.Display();
    if (!d || on == d->negative) return;
    SetChecked(Box::Negative, on);
    d = host_.Display();
    if (!d) return;
    if (d->negative != on) {
        d->negative = on;
        d->UpdateLUT();
        d->UpdateVideo();
    }
    host_.ShowMainNegative(on);
}

// Returns false only without an image. rect must already be clipped, since its area is the pixel
// count the cut is taken from.
bool LeversModel::FindBlackWhiteForArea(const int* rect, float keep, std::uint16_t* b, std::uint16_t* w) {
    const ip::RasterImage<unsigned short>* image = host_.Image();
    if (!image) return false;
    // The whole image (the view at fit zoom after every change notice) is
    // served by the histogram of the last change notice: no second pass.
    const bool whole = rect[0] == 0 && rect[1] == 0 && std::int64_t(rect[2]) == image->width &&
                       std::int64_t(rect[3]) == image->height;
    if (whole && histogram.size() == 65536) {
        HistogramCut(histogram.data(), std::uint64_t(RectArea(rect)), keep, b, w);
        return true;
    }
    // Counted into a buffer of its own, so the whole-image histogram behind the plot stays intact.
    ComputeRectHistogram(*image, rect, host_.Lut(), &area_histogram_);
    HistogramCut(area_histogram_.data(), std::uint64_t(RectArea(rect)), keep, b, w);
    return true;
}

// Four UndefinedInt corners forget the window and leave the levers alone. The corners are stored
// before the levers move, so a nested call with the same corners returns at once.
void LeversModel::OptimizeWindow(int x0, int y0, int x1, int y1) {
    const OptimizeWindowCorners corners{x0, y0, x1, y1};
    if (corners == optimize_window) return;
    optimize_window = corners;
    if (!host_.Display()) return;
    if (!corners.AnyUnset()) {
        WaitCursorScope wait(host_);
        const ip::RasterImage<unsigned short>* image = host_.Image();
        int rect[4];
        std::uint16_t b = 0, w = 0;
        // A window of a single pixel has area 1 and gives no range, so the levers stay as they
        // are.
        if (image && WindowToRect(*image, x0, y0, x1, y1, rect) && RectArea(rect) > 1 &&
            FindBlackWhiteForArea(rect, KeepFraction(), &b, &w))
            SetBlackWhite(b, w);
    }
    host_.InvalidateDisplay();
}

void LeversModel::SelectOptimizeWindow(int x0, int y0, int x1, int y1) {
    const OptimizeWindowCorners corners{x0, y0, x1, y1};
    if (corners == optimize_window) return;
    const std::string args = std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
                             std::to_string(y1);
    if (host_.MirrorBlackWhite()) host_.ForwardCommand("optimize_win", args);
    host_.LogCommand("optimize_win", args, true);
    GlimmetModel* d = host_.Display();
    if (!d) return;
    const ip::RasterImage<unsigned short>* image = host_.Image();
    int rect[4];
    std::uint16_t b = 0, w = 0;
    if (!corners.AnyUnset() && image && WindowToRect(*image, x0, y0, x1, y1, rect) && RectArea(rect) > 1 &&
        FindBlackWhiteForArea(rect, KeepFraction(), &b, &w) && (b != d->black || w != d->white)) {
        // The levers change here, so the whole display is repainted and the path below, which
        // swaps only the frames, is skipped.
        optimize_window = corners;
        black.Value = b;
        white.Value = w;
        ApplyLevers();
        host_.InvalidateDisplay();
        return;
    }
    // XOR: the old frame goes, the new one shows.
    if (!optimize_window.AnyUnset()) host_.DrawWindowFrame(optimize_window);
    optimize_window = corners;
    if (!optimize_window.AnyUnset()) host_.DrawWindowFrame(optimize_window);
}

// Runs after SetBlackWhite, when ApplyLevers has set limits that let start reach the black point
// and end come down to the white point. Set earlier, the values could be invalid and
// OnHistogramScopeChange would return without effect.
void LeversModel::StoreRange(int start, int end) {
    if (histogram_start.Value != start) histogram_start.Value = start;
    if (histogram_end.Value != end) histogram_end.Value = end;
    OnHistogramScopeChange();
}

void LeversModel::OptimizeFull() {
    const float keep = KeepFraction();
    if (!host_.Display()) return;
    WaitCursorScope wait(host_);
    // The remembered window goes, or ImageChanged would later re-apply it over this result.
    OptimizeWindow(UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt);
    const ip::RasterImage<unsigned short>* image = host_.Image();
    if (!image || image->width == 0 || image->height == 0 || image->data.size() == 0) return;
    // The histogram of the last change notice serves the whole image.
    if (histogram.size() != 65536) ComputeImageHistogram(*image, host_.Lut(), &histogram);
    std::uint16_t b = 0, w = 0;
    HistogramCut(histogram.data(), std::uint64_t(image->width) * image->height, keep, &b, &w);
    SetBlackWhite(b, w);
    StoreRange(b, w);
}

void LeversModel::OptimizeView() {
    const float keep = KeepFraction();
    GlimmetModel* d = host_.Display();
    if (!d) return;
    int rect[4];
    // With zoom 2, offset 100 and a control 800 wide, the view spans image columns 50 to 450
    // before clipping.
    VisibleRect(d->zoom, d->offset_x, d->offset_y, d->ControlWidth(), d->ControlHeight(), rect);
    const ip::RasterImage<unsigned short>* image = host_.Image();
    const bool inside = image && ClipRectToImage(*image, rect);
    WaitCursorScope wait(host_);
    OptimizeWindow(UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt);
    std::uint16_t b = 0, w = 0;
    if (!inside || !FindBlackWhiteForArea(rect, keep, &b, &w)) return;
    SetBlackWhite(b, w);
    StoreRange(b, w);
}

// A histogram limit may not cross either point, so start needs a marker at or below both bars and
// end one at or above both. With bars at 1000 and 5000, g 800 enables start, 6000 enables end and
// 3000 neither.
void LeversModel::UpdateSetLimitButtons(int g) {
    const int lo = std::min(Track(Bar::Black).position, Track(Bar::White).position);
    const int hi = std::max(Track(Bar::Black).position, Track(Bar::White).position);
    EnableSetLimitButtons(info_marker >= 0 && g <= lo, info_marker >= 0 && g >= hi);
}

void LeversModel::EnableSetLimitButtons(bool start, bool end) {
    set_start_enabled_ = start;
    set_end_enabled_ = end;
    host_.EnableSetLimitButtons(start, end);
}

// Brings the display, the histogram range and the bars in line with the three edits. An invalid
// edit ends it after the redraw requests, so an out-of-range number does not reach the display.
void LeversModel::ApplyLevers() {
    host_.InvalidatePlot();
    host_.ShowEdits();
    if (!black.HasValidValue() || !white.HasValidValue() || !gamma.HasValidValue()) return;
    const int b = black.Value, w = white.Value;
    const float g = gamma.Value;
    if (GlimmetModel* d = host_.Display()) {
        if (d->black != b || d->white != w || d->gamma != g) {
            d->black = b;
            d->white = w;
            d->gamma = g;
            d->UpdateLUT();
            d->UpdateVideo();
        }
    }
    // Validity is taken before the limits move: a range that becomes valid only through the new
    // limits has not reached the bars yet, because OnHistogramScopeChange returns early on an
    // invalid one.
    const bool were_valid = histogram_start.HasValidValue() && histogram_end.HasValidValue();
    histogram_start.Min = 0;
    // The points may be inverted, hence min and max: black 5000 and white 3000 let start go up to
    // 3000 and end down to 5000. A start of 4000 is then invalid and is pulled to 3000 below.
    histogram_start.Max = std::min(b, w);
    histogram_end.Min = std::max(b, w);
    histogram_end.Max = 65535;
    if (histogram_start.HasValidValue() && histogram_end.HasValidValue()) {
        if (!were_valid) OnHistogramScopeChange();
    } else {
        if (!histogram_start.HasValidValue()) histogram_start.Value = std::min(b, w);
        if (!histogram_end.HasValidValue()) histogram_end.Value = std::max(b, w);
        OnHistogramScopeChange();
    }
    host_.ShowEdits();
    // The bars move after the range, because SetTrackBarPosition clamps to the bar's limits and
    // would stop short of a point outside the old range. The edits already hold b and w, so the
    // point handlers return without a command.
    SetTrackBarPosition(Bar::Black, b);
    SetTrackBarPosition(Bar::White, w);
    SetTrackBarPosition(Bar::Gamma, GammaToTrackPosition(g));
    UpdateSetLimitButtons(PlotXToGreyValue(info_marker));
}

void LeversModel::ImageChanged() {
    if (GlimmetModel* d = host_.Display()) {
        const bool latitude = Checked(Box::LatitudeWarning);
        if (d->latitude_warning != latitude) {
            d->latitude_warning = latitude;
            d->UpdateVideo();
        }
        host_.ShowMainLatitudeWarning(latitude);
        const bool negative = Checked(Box::Negative);
        if (d->negative != negative) {
            d->negative = negative;
            d->UpdateLUT();
            d->UpdateVideo();
        }
        host_.ShowMainNegative(negative);
        const ip::RasterImage<unsigned short>* image = host_.Image();
        if (image) {
            // The display counted the pixels when it was handed the changed image.
            if (const std::unique_ptr<ValueCounts> counts = d->TakeValueCounts(image))
                counts->Histogram(host_.Lut(), &histogram);
            else
                ComputeImageHistogram(*image, host_.Lut(), &histogram);
            int rect[4];
            std::uint16_t lo = 0, hi = 0;
            const OptimizeWindowCorners& c = optimize_window;
            // A remembered window is re-applied by its extremes; the keep area plays no part.
            if (!c.AnyUnset() && WindowToRect(*image, c.x0, c.y0, c.x1, c.y1, rect) && RectArea(rect) > 1 &&
                MinMaxInRect(*image, rect, host_.Lut(), &lo, &hi))
                SetBlackWhite(lo, hi);
        } else {
            histogram.resize(0);
        }
    } else {
        histogram.resize(0);
    }
    RebuildHistogramPlot();
}

// ------------------------------------------------------------------ controls

void LeversModel::SetTrackBarPosition(Bar bar, int position) {
    // The position is stored and shown before the handler runs, and an equal one returns first;
    // that ends the loop when the same bar is set again from inside the handler.
    TrackBar& t = bars_[int(bar)];
    position = std::clamp(position, t.min, t.max);
    if (position == t.position) return;
    t.position = position;
    host_.ShowTrackBar(bar);
    if (bar == Bar::Gamma)
        OnGammaTrackBarChange();
    else
        OnPointTrackBarChange(bar);
}

// For the black and white bars only, as it calls the point handler. The first ShowTrackBar passes
// the new limits on; the second, with the handler, follows only when the old position fell outside
// them. A max below min is raised to min.
void LeversModel::SetTrackBarRange(Bar bar, int min, int max) {
    TrackBar& t = bars_[int(bar)];
    t.min = min;
    t.max = std::max(min, max);
    const int position = std::clamp(t.position, t.min, t.max);
    host_.ShowTrackBar(bar);
    if (position != t.position) {
        t.position = position;
        host_.ShowTrackBar(bar);
        OnPointTrackBarChange(bar);
    }
}

void LeversModel::SetChecked(Box box, bool on) {
    // The new state is stored before OnBoxChange, so a command that comes back to SetChecked with
    // the same state stops at this line.
    if (checked_[int(box)] == on) return;
    checked_[int(box)] = on;
    host_.ShowChecked(box);
    OnBoxChange(box);
}

void LeversModel::OnPointTrackBarChange(Bar bar) {
    const bool is_black = bar == Bar::Black;
    controls::EditableIntModel& own = is_black ? black : white;
    controls::EditableIntModel& other = is_black ? white : black;
    const Bar other_bar = is_black ? Bar::White : Bar::Black;
    const int position = Track(bar).position;
    if (!own.HasValidValue()) {
        own.Value = position;
    } else {
        const int v = own.Value;
        // Equal values mean that the edit was written first, as in ApplyLevers; going on would
        // send the change out as a new command.
        if (position == v) return;
        if (host_.CtrlHeld()) {
            if (!other.HasValidValue()) {
                // The other edit has no valid value to shift, so the bar goes back to its own
                // edit's value, and the nested handler returns on the equality above.
                SetTrackBarPosition(bar, v);
                return;
            }
            // The other point moves with this one until it meets the end of the range.
            std::int64_t d = std::int64_t(position) - v;
            std::int64_t moved = other.Value + d;
            const TrackBar& ot = Track(other_bar);
            // With black 100, white 200 and limits 0..220, black dragged to 150 gives d 50 and
            // white 250; white stops at 220, d shrinks to 20 and black ends at 120, so the
            // distance of 100 is kept.
            if (moved < ot.min || moved > ot.max) {
                moved = std::clamp<std::int64_t>(moved, ot.min, ot.max);
                d = moved - other.Value;
            }
            // Each edit is written before its bar, so the nested handler finds both equal and
            // returns.
            other.Value = int(moved);
            SetTrackBarPosition(other_bar, int(moved));
            own.Value = int(v + d);
            SetTrackBarPosition(bar, int(v + d));
        } else {
            own.Value = position;
        }
    }
    host_.ShowEdits();
    OnInteractiveChange();
}

void LeversModel::OnGammaTrackBarChange() {
    const float g = TrackPositionToGamma(Track(Bar::Gamma).position);
    if (gamma.HasValidValue() && gamma.Value == g) return;
    if (gamma.Value != g) SetShown(gamma, g);
    host_.ShowEdits();
    OnInteractiveChange();
}

void LeversModel::OnInteractiveChange() {
    GlimmetModel* d = host_.Display();
    if (!d) return;
    // Levers moved by hand no longer come from the window, so it is forgotten; otherwise
    // ImageChanged would re-apply it over the user's values.
    OptimizeWindow(UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt);
    d = host_.Display();
    if (!d) return;
    // The display still has the old values here. The differences are taken before a command runs,
    // as it may change the display.
    const bool black_changed = black.HasValidValue() && black.Value != d->black;
    const bool white_changed = white.HasValidValue() && white.Value != d->white;
    if (black_changed || white_changed) {
        if (host_.MirrorBlackWhite()) {
            // The controlled instance gets shifts relative to its own range.
            const double range = d->white == d->black ? 1.0 : double(d->white - d->black);
            // With the display at 1000 and 3000, black moved to 1200 gives 200 / 2000 = 0.1 and a
            // white shift of 0. Equal points use a range of 1, which avoids dividing by 0.
            const double shift_b = black.HasValidValue() ? (black.Value - d->black) / range : 0.0;
            const double shift_w = white.HasValidValue() ? (white.Value - d->white) / range : 0.0;
            host_.ForwardCommand("set_black_white_rel", ShortestNumber(shift_b) + " " + ShortestNumber(shift_w));
        }
        if (black_changed && white_changed)
            host_.ExecuteCommand("set_black_white_gamma " + std::to_string(black.Value) + " " +
                                 std::to_string(white.Value) + " " + ubrix::FormatC("%.2f", double(d->gamma)));
        else if (black_changed)
            host_.ExecuteCommand("set_black_point " + std::to_string(black.Value));
        else
            host_.ExecuteCommand("set_white_point " + std::to_string(white.Value));
    }
    d = host_.Display();
    if (d && gamma.HasValidValue() && gamma.Value != d->gamma) {
        const std::string text = ubrix::FormatC("%.2f", double(gamma.Value));
        host_.IssueCommand("set_gamma", text);
    }
}

void LeversModel::OnBoxChange(Box box) {
    const bool on = Checked(box);
    if (box == Box::LogYScale) {
        // The log scale concerns the plot alone, so no command is issued.
        RebuildHistogramPlot();
    } else {
        const char* word = box == Box::Negative ? "set_negative_representation" : "set_latitude_warning";
        const std::string arg = on ? "true" : "false";
        host_.IssueCommand(word, arg);
    }
    host_.StoreBool(kBoxSetting[int(box)], on);
}

void LeversModel::RunButton(const char* word) {
    host_.IssueCommand(word, "");
}

void LeversModel::OnKeepAreaExit() {
    // An invalid keep area is not stored; the earlier setting is left as it was.
    if (keep_area.HasValidValue()) host_.StoreFloat("levers_keep_area", keep_area.Value);
}

// ---------------------------------------------------------------------- plot

int LeversModel::PlotXToGreyValue(int x) const {
    return levers::PlotXToGreyValue(Track(Bar::Black).min, Track(Bar::White).max, x, host_.PlotWidth());
}

float LeversModel::MappedFraction(int g) const {
    return levers::MappedFraction(g, Track(Bar::Black).position, Track(Bar::White).position,
                                  Track(Bar::Gamma).position);
}

void LeversModel::RebuildHistogramPlot() {
    const int width = std::max(0, host_.PlotWidth());
    plot_counts.assign(std::size_t(width), 0.0f);
    plot_heights.assign(std::size_t(width), 0.0f);
    plot_max = 0;
    if (!host_.Display() || histogram.size() < 65536) {
        plot_counts.clear();
        plot_heights.clear();
    } else {
        const std::int64_t range = std::int64_t(Track(Bar::White).max) - Track(Bar::Black).min + 1;
        const bool log_scale = Checked(Box::LogYScale);
        for (int x = 0; x < width; ++x) {
            const int g0 = std::clamp(PlotXToGreyValue(x), 0, 65535);
            float count = 0, value = 0;
            // With more grey values than columns, a column sums several: 65536 values over 512
            // columns are 128 each. The height is their mean, so a column covering one value more
            // than its neighbour does not stand out, while plot_counts keeps the sum for the
            // marker text.
            if (range > width) {
                const int g1 = std::clamp(PlotXToGreyValue(x + 1), g0 + 1, 65536);
                for (int g = g0; g < g1; ++g) count += float(histogram[std::size_t(g)]);
                value = count / float(g1 - g0);
            } else {
                count = value = float(histogram[std::size_t(g0)]);
            }
            plot_counts[std::size_t(x)] = count;
            // The 1 added keeps the logarithm of an empty column at 0.
            const float h = log_scale ? std::log10(value + 1.0f) : value;
            plot_heights[std::size_t(x)] = h;
            plot_max = std::max(plot_max, h);
        }
    }
    host_.InvalidatePlot();
}

MarkerTexts LeversModel::InfoMarkerTexts(int x) const {
    MarkerTexts t;
    if (x < 0 || x >= host_.PlotWidth() || std::size_t(x) >= plot_counts.size()) return t;
    const int g0 = PlotXToGreyValue(x), g1 = PlotXToGreyValue(x + 1);
    const auto mapped = [this](int g) { return std::to_string(ubrix::SaturateCast<int>(255.0f * MappedFraction(g))); };
    // g1 is the first value of the next column: with 0..65535 over 512 columns, column 1 reads 128
    // - 255.
    if (g0 + 1 < g1) {
        t.input = std::to_string(g0) + " - " + std::to_string(g1 - 1);
        t.output = mapped(g0) + " - " + mapped(g1 - 1);
    } else {
        t.input = std::to_string(g0);
        t.output = mapped(g0);
    }
    t.occurrences = ShortestNumber(plot_counts[std::size_t(x)]);
    return t;
}

// The marker goes because its column may now stand for another grey value; the redraw requested by
// RebuildHistogramPlot takes the place of an XOR erase. An invalid limit returns before anything
// changes, so bars and plot keep the last valid range.
void LeversModel::OnHistogramScopeChange() {
    if (!histogram_start.HasValidValue() || !histogram_end.HasValidValue()) return;
    info_marker = -1;
    EnableSetLimitButtons(false, false);
    host_.ShowMarkerTexts({});
    const int start = histogram_start.Value, end = histogram_end.Value;
    // Dividing by 16 scales 0..65535 to 0..4095 for the range bar.
    host_.ShowRangeSelection(start / 16, end / 16);
    SetTrackBarRange(Bar::Black, start, end);
    SetTrackBarRange(Bar::White, start, end);
    RebuildHistogramPlot();
    host_.ShowEdits();
}

void LeversModel::OnResize() {
    if (std::size_t(std::max(0, host_.PlotWidth())) != plot_counts.size()) RebuildHistogramPlot();
}

void LeversModel::OnPlotMouseDown(int x, bool ctrl) {
    if (ctrl) {
        marker_tracking = false;
        // Drawing the XOR marker a second time at its column erases it, so info_marker may change
        // only afterwards.
        host_.DrawInfoMarker(info_marker);
        info_marker = -1;
        EnableSetLimitButtons(false, false);
        host_.ShowMarkerTexts({});
        return;
    }
    marker_tracking = true;
    OnPlotMouseMove(x);
}

void LeversModel::OnPlotMouseMove(int x) {
    if (!marker_tracking) return;
    // A drag beyond the plot holds the marker at the edge column.
    x = std::clamp(x, 0, std::max(0, host_.PlotWidth() - 1));
    if (x == info_marker) return;
    host_.DrawInfoMarker(info_marker);
    info_marker = x;
    host_.DrawInfoMarker(x);
    host_.ShowMarkerTexts(InfoMarkerTexts(x));
    UpdateSetLimitButtons(PlotXToGreyValue(x));
}

void LeversModel::OnSetHistogramStartClick() {
    const int g = PlotXToGreyValue(info_marker);
    // With no marker, or one above the black bar, the click only turns this button off; the end
    // button keeps its state.
    if (info_marker < 0 || g > Track(Bar::Black).position) {
        EnableSetLimitButtons(false, set_end_enabled_);
        return;
    }
    histogram_start.Value = g;
    OnHistogramScopeChange();
}

void LeversModel::OnSetHistogramEndClick() {
    const int g = PlotXToGreyValue(info_marker);
    if (info_marker < 0 || g < Track(Bar::White).position) {
        EnableSetLimitButtons(set_start_enabled_, false);
        return;
    }
    // The lowest grey value of the marked column becomes the end: column 500 of 512 over 0..65535
    // gives 64000.
    histogram_end.Value = g;
    OnHistogramScopeChange();
}

namespace {
// A tenth of the plotted range in whole numbers: 0..65535 steps by 6553, and a range below 10
// gives 0, which leaves the limit in place.
int RangeStep(const TrackBar& b, const TrackBar& w) { return (w.max - b.min) / 10; }
}  // namespace

void LeversModel::DecHistogramStart() {
    const TrackBar &b = Track(Bar::Black), &w = Track(Bar::White);
    histogram_start.Value = std::max(0, b.min - RangeStep(b, w));
    OnHistogramScopeChange();
}

void LeversModel::IncHistogramStart() {
    const TrackBar &b = Track(Bar::Black), &w = Track(Bar::White);
    // Held at the lower of the two points, the largest start that ApplyLevers allows: from
    // 0..65535 with black at 3000 and white at 9000, start goes to 3000 and not 6553.
    histogram_start.Value = std::min({b.min + RangeStep(b, w), b.position, w.position});
    OnHistogramScopeChange();
}

void LeversModel::DecHistogramEnd() {
    const TrackBar &b = Track(Bar::Black), &w = Track(Bar::White);
    // Stops at the higher of the two points, so neither leaves the plot.
    histogram_end.Value = std::max({w.max - RangeStep(b, w), b.position, w.position});
    OnHistogramScopeChange();
}

void LeversModel::IncHistogramEnd() {
    const TrackBar &b = Track(Bar::Black), &w = Track(Bar::White);
    // The step comes from the current range, so this does not exactly undo DecHistogramEnd:
    // 20000..40000 shrinks to an end of 38000, then grows by 1800 to 39800.
    histogram_end.Value = std::min(65535, w.max + RangeStep(b, w));
    OnHistogramScopeChange();
}

}  // namespace levers
