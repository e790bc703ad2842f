#include "placement/frame_placement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>
#include <tuple>
#include <utility>

#include "foundation/numeric_convert.h"

namespace {

// Every sum is taken in 64 bits and brought back into a range any window
// system can hold, so no placement overflows.
int Fit(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2)); }

long long Right(const FormPlacement& r) { return static_cast<long long>(r.left) + r.width; }
long long Bottom(const FormPlacement& r) { return static_cast<long long>(r.top) + r.height; }

// One axis of the work-area rule.
int KeepOnAxis(int start, int extent, long long start_of_area, long long end_of_area) {
    if (start > start_of_area && static_cast<long long>(start) + extent > end_of_area)
        return Fit(std::max(start_of_area, end_of_area - extent));
    if (start < start_of_area) return Fit(start_of_area);
    return start;
}

bool Overlap(const FormPlacement& a, const FormPlacement& b) {
    return a.left < Right(b) && b.left < Right(a) && a.top < Bottom(b) && b.top < Bottom(a);
}

bool Inside(const FormPlacement& r, const FormPlacement& area) {
    return r.left >= area.left && r.top >= area.top && Right(r) <= Right(area) && Bottom(r) <= Bottom(area);
}

// A start on one axis slid to keep the extent inside the area where it can.
long long Slide(long long start, long long extent, long long area_start, long long area_end) {
    return std::max(area_start, std::min(start, area_end - extent));
}

// The room on a side of the main window inside the work area, against the need.
long long Room(MainWindowSide side, const FormPlacement& main, const FormPlacement& area) {
    switch (side) {
    case MainWindowSide::Right: return Right(area) - Right(main);
    case MainWindowSide::Left: return static_cast<long long>(main.left) - area.left;
    case MainWindowSide::Below: return Bottom(area) - Bottom(main);
    case MainWindowSide::Above: return static_cast<long long>(main.top) - area.top;
    }
    return 0;
}

long long Need(MainWindowSide side, int width, int height) {
    return side == MainWindowSide::Right || side == MainWindowSide::Left ? width : height;
}

// The place on a side, aligned with the main window's near edge and slid
// along it into the work area.
FormPlacement OnSide(MainWindowSide side, const FormPlacement& main, int width, int height,
                     const FormPlacement& area) {
    FormPlacement out{0, 0, width, height};
    switch (side) {
    case MainWindowSide::Right: out.left = Fit(Right(main)); out.top = main.top; break;
    case MainWindowSide::Left: out.left = Fit(static_cast<long long>(main.left) - width); out.top = main.top; break;
    case MainWindowSide::Below: out.left = main.left; out.top = Fit(Bottom(main)); break;
    case MainWindowSide::Above: out.left = main.left; out.top = Fit(static_cast<long long>(main.top) - height); break;
    }
    return KeepInWorkArea(out, area);
}

long long CoveredArea(const FormPlacement& a, const FormPlacement& b) {
    const long long w = std::min(Right(a), Right(b)) - std::max<long long>(a.left, b.left);
    const long long h = std::min(Bottom(a), Bottom(b)) - std::max<long long>(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The middle row of a frame's title bar: a column of the bar is hidden where
// another window covers it there, not where it only touches the bar's edge
// (as frames reckoned at a fractional scale may, by a pixel).
FormPlacement TitleBarOf(const FormPlacement& frame, int title_height) {
    return {frame.left, Fit(static_cast<long long>(frame.top) + std::max(1, title_height) / 2), frame.width, 1};
}

// How much of a title bar's width the windows covering it leave in sight:
// the count windows from covering on, and extra when given.
long long TitleInSight(const FormPlacement& bar, const FormPlacement* covering, std::size_t count,
                       const FormPlacement* extra = nullptr) {
    std::vector<std::pair<long long, long long>> hidden;
    const auto hide = [&](const FormPlacement& c) {
        if (Overlap(bar, c)) hidden.emplace_back(std::max<long long>(bar.left, c.left), std::min(Right(bar), Right(c)));
    };
    for (std::size_t i = 0; i < count; ++i) hide(covering[i]);
    if (extra) hide(*extra);
    std::sort(hidden.begin(), hidden.end());
    long long width = std::max(0, bar.width), reach = LLONG_MIN;
    for (const auto& [from, to] : hidden) {
        const long long start = std::max(from, reach);
        if (to > start) width -= to - start;
        reach = std::max(reach, to);
    }
    return width;
}

// The squared distance of two corners, in a double: the squares of two
// int differences overflow 64 bits.
double Distance(const FormPlacement& a, const FormPlacement& b) {
    const double dx = static_cast<double>(a.left) - b.left, dy = static_cast<double>(a.top) - b.top;
    return dx * dx + dy * dy;
}

// In 64 bits, for the sums it goes into.
long long TitleToKeep(const FormPlacement& frame) { return TitleBarToKeep(frame.width); }

// What a window put above the others (listed lowest first) does to the
// title-bar rule: the title bars it leaves with nothing in sight, and the
// pixels each bar lacks of what it must keep because of it. A bar the others
// hide already counts only for what the window takes of the rest.
struct TitleCost {
    long long whole = 0;
    long long missing = 0;
    bool Kept() const { return whole == 0 && missing == 0; }
};

// What the others hide of the window's own title bar, as if all stood above
// it: a window manager may stack them so (some reverse a family's order when
// its main window is activated).
long long OwnTitleMissing(const FormPlacement& at, const std::vector<FormPlacement>& others, int title_height) {
    const long long seen = TitleInSight(TitleBarOf(at, title_height), others.data(), others.size());
    return std::max<long long>(0, TitleToKeep(at) - seen);
}

TitleCost TitleCostAt(const FormPlacement& at, const std::vector<FormPlacement>& others, int title_height) {
    TitleCost cost;
    for (std::size_t i = 0; i < others.size(); ++i) {
        const FormPlacement bar = TitleBarOf(others[i], title_height);
        if (!Overlap(at, bar)) continue;
        const FormPlacement* higher = others.data() + i + 1;
        const std::size_t n = others.size() - i - 1;
        const long long due = std::min(TitleToKeep(others[i]), TitleInSight(bar, higher, n));
        const long long seen = TitleInSight(bar, higher, n, &at);
        if (seen >= due) continue;
        cost.missing += due - seen;
        if (seen == 0) ++cost.whole;
    }
    return cost;
}

// The main window's top band (title, menu and tool bars) and bottom band
// (status bar and frame) as rectangles, where the request has them.
std::optional<FormPlacement> TopBandOf(const FirstPlacementRequest& rq) {
    if (rq.main_top_band <= 0) return std::nullopt;
    const FormPlacement& main = rq.main_frame;
    return FormPlacement{main.left, main.top, main.width, std::min(rq.main_top_band, main.height)};
}

std::optional<FormPlacement> BottomBandOf(const FirstPlacementRequest& rq) {
    if (rq.main_bottom_band <= 0) return std::nullopt;
    const FormPlacement& main = rq.main_frame;
    const int bottom = std::min(rq.main_bottom_band, main.height);
    return FormPlacement{main.left, Fit(Bottom(main) - bottom), main.width, bottom};
}

// The lefts and tops a window of the request's size is tried at when it has
// to cover something: base's, lined up with the work area's, the main
// window's and its bands' edges, and beside the other windows or over them
// leaving just enough of their title bars.
void TriedPlaces(const FirstPlacementRequest& rq, const FormPlacement& base, std::vector<long long>& xs,
                 std::vector<long long>& ys) {
    const FormPlacement& main = rq.main_frame;
    const FormPlacement& area = rq.work_area;
    const long long w = rq.width, h = rq.height, title = std::max(1, rq.cascade_step);
    xs = {base.left, area.left, Right(area) - w, main.left, Right(main) - w, Right(main), main.left - w};
    ys = {base.top,
          Bottom(main) - std::max(0, rq.main_bottom_band) - h,
          static_cast<long long>(main.top) + std::max(0, rq.main_top_band),
          area.top,
          Bottom(area) - h,
          Bottom(main),
          main.top - h};
    for (const FormPlacement& o : rq.others) {
        xs.insert(xs.end(), {Right(o), o.left - w, o.left + TitleToKeep(o), Right(o) - TitleToKeep(o) - w});
        ys.insert(ys.end(), {Bottom(o), o.top - h, o.top + title});
    }
}

// The tallest run of rows over the main window between its bands that holds
// no title bar's middle row (at's included): the highest a window opened
// later can be there without hiding a title bar.
long long RoomLeft(const FirstPlacementRequest& rq, const FormPlacement& at,
                   const std::optional<FormPlacement>& top_band, const std::optional<FormPlacement>& bottom_band) {
    const FormPlacement& main = rq.main_frame;
    const long long from = std::max<long long>(rq.work_area.top, top_band ? Bottom(*top_band) : main.top);
    const long long to = std::min<long long>(Bottom(rq.work_area), bottom_band ? bottom_band->top : Bottom(main));
    std::vector<long long> rows;
    const FormPlacement columns{main.left, rq.work_area.top, main.width, rq.work_area.height};
    const auto add = [&](const FormPlacement& w) {
        const FormPlacement bar = TitleBarOf(w, rq.cascade_step);
        if (Overlap(bar, columns) && bar.top >= from && bar.top < to) rows.push_back(bar.top);
    };
    for (const FormPlacement& o : rq.others) add(o);
    add(at);
    std::sort(rows.begin(), rows.end());
    long long room = 0, start = from;
    for (long long r : rows) {
        room = std::max(room, r - start);
        start = r + 1;
    }
    return std::max(room, to - start);
}

// How well a place keeps the rules, the better the less: off the top band,
// hiding the least of the title bars, off the bottom band.
struct RulesKept {
    bool on_top_band = true;
    TitleCost titles;
    bool on_bottom_band = true;
    bool Fine() const { return !on_top_band && titles.Kept() && !on_bottom_band; }
    auto Key() const { return std::tuple(on_top_band, titles.whole, titles.missing, on_bottom_band); }
    bool operator<(const RulesKept& r) const { return Key() < r.Key(); }
};

// A window that has to cover the main window: the place inside the work area
// below the main window's top band, then hiding the least of the other
// windows' title bars (none if it can, never all of one if it can), then
// clear of its bottom band, then of the other windows, then leaving the most
// room for later windows (up to room_to_keep), then covering as little of
// the main window and the others as there is. A covered status bar can be
// uncovered by moving the window; a hidden title bar leaves nothing to move
// it by, so the title bars come first. The places tried are TriedPlaces';
// the first of equal ones wins, starting with base.
struct Covering {
    FormPlacement at;
    RulesKept rules;
};
Covering LeastCovering(const FirstPlacementRequest& rq, const FormPlacement& base,
                       const std::optional<FormPlacement>& top_band, const std::optional<FormPlacement>& bottom_band) {
    const FormPlacement& main = rq.main_frame;
    const FormPlacement& area = rq.work_area;
    const long long w = rq.width, h = rq.height;
    std::vector<long long> xs, ys;
    TriedPlaces(rq, base, xs, ys);
    struct Score {
        RulesKept rules;
        long long own_title_missing = 0;
        bool on_others = true;
        long long room = 0;
        long long covered = 0;
        // Then clear of the others, the most room kept, its own title bar
        // in sight of the others (some window managers restack a family:
        // where the rules leave a choice, no title bar goes inside another
        // window's frame), the least covered.
        auto Key() const {
            return std::tuple_cat(rules.Key(), std::tuple(on_others, -room, own_title_missing, covered));
        }
        bool operator<(const Score& s) const { return Key() < s.Key(); }
    };
    Covering best{base, {}};
    std::optional<Score> best_score;
    for (long long y : ys) {
        for (long long x : xs) {
            const FormPlacement at{Fit(Slide(x, w, area.left, Right(area))), Fit(Slide(y, h, area.top, Bottom(area))),
                                   rq.width, rq.height};
            Score s;
            s.rules.on_top_band = top_band && Overlap(at, *top_band);
            s.rules.on_bottom_band = bottom_band && Overlap(at, *bottom_band);
            s.rules.titles = TitleCostAt(at, rq.others, rq.cascade_step);
            s.own_title_missing = OwnTitleMissing(at, rq.others, rq.cascade_step);
            s.covered = CoveredArea(at, main);
            s.on_others = false;
            s.room = std::min<long long>(RoomLeft(rq, at, top_band, bottom_band), rq.room_to_keep);
            for (const FormPlacement& o : rq.others) {
                const long long covered = CoveredArea(at, o);
                s.on_others = s.on_others || covered > 0;
                s.covered += covered;
            }
            if (!best_score || s < *best_score) {
                best = {at, s.rules};
                best_score = s;
            }
        }
    }
    return best;
}

// The sizes, largest first, below full (not below least) that reach from one
// of starts to one of ends, and the least size itself.
std::vector<long long> SmallerSizes(const std::vector<long long>& starts, const std::vector<long long>& ends,
                                    long long full, long long least) {
    least = std::max<long long>(1, least);
    std::vector<long long> sizes;
    for (long long start : starts)
        for (long long end : ends)
            if (end - start < full && end - start > least) sizes.push_back(end - start);
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // The largest few and the least: enough to find room, few enough to stay quick.
    constexpr std::size_t kMost = 8;
    if (sizes.size() > kMost) sizes.resize(kMost);
    if (least < full) sizes.push_back(least);
    return sizes;
}

// A window that covers the bars at even its least height between them and
// the work area's edges (BelowTheBars, best so far): the place that keeps
// them free and every title bar in sight, past the work area's bottom, or
// just short of the room above them.
FormPlacement RunningPastTheBottom(const FirstPlacementRequest& rq, const FormPlacement& base,
                                   const FormPlacement& top_band, const std::optional<FormPlacement>& bottom_band,
                                   const std::vector<long long>& widths, Covering best) {
    const FormPlacement& area = rq.work_area;
    // Even its least height does not fit between the bars and the work
    // area's edges. A window over the bars cannot be moved off them by a
    // click (the tool windows stay above the main window), so the window
    // goes right below them at that height and runs past the work area's
    // bottom, its title bar on the screen, as a window taller than the work
    // area does anyway.
    FirstPlacementRequest tall = rq;
    tall.height = Fit(std::max<long long>(1, rq.min_height > 0 ? std::min(rq.min_height, rq.height) : rq.height));
    const long long reach = Bottom(top_band) + tall.height;
    if (reach <= Bottom(area)) return best.at;
    // Short of the room above the bars by no more than half a title bar, it
    // stays on the screen over the top rows of the main window's title bar
    // alone, which stays in reach: several window managers keep a window
    // wholly on the screen and would push one running past the bottom back
    // over all the bars.
    const long long short_by = tall.height - (static_cast<long long>(top_band.top) - area.top);
    if (short_by > 0 && short_by <= std::max(1, rq.cascade_step) / 2) {
        const FormPlacement rest{top_band.left, Fit(top_band.top + short_by), top_band.width,
                                 Fit(std::max<long long>(0, top_band.height - short_by))};
        const FormPlacement start = KeepInWorkArea({base.left, area.top, rq.width, tall.height}, area);
        const Covering high = LeastCovering(tall, start, rest, bottom_band);
        if (!high.rules.on_top_band && high.rules.titles.Kept()) return high.at;
    }
    tall.work_area.height = Fit(reach - area.top);
    std::vector<long long> tall_widths = widths;
    tall_widths.insert(tall_widths.begin(), rq.width);
    for (long long width : tall_widths) {
        tall.width = Fit(width);
        const FormPlacement start = KeepInWorkArea({base.left, base.top, tall.width, tall.height}, tall.work_area);
        const Covering at = LeastCovering(tall, start, top_band, bottom_band);
        if (at.rules < best.rules) best = at;
        if (!best.rules.on_top_band && best.rules.titles.Kept()) break;
    }
    return best.at;
}

// A window that has to cover the main window, off its bars and leaving
// every title bar in sight: as large as asked if it can; else as high as the
// highest room between the bars, the work area's edges and the other
// windows' title bars; else as wide as such a room at its height, then at
// the lower heights (never below the least size). Where no size will do, the
// size and place hiding the least of the bars and of the title bars, the
// larger of equal ones.
FormPlacement BelowTheBars(const FirstPlacementRequest& rq, const FormPlacement& base,
                           const std::optional<FormPlacement>& top_band,
                           const std::optional<FormPlacement>& bottom_band) {
    Covering best = LeastCovering(rq, base, top_band, bottom_band);
    if (best.rules.Fine()) return best.at;
    const FormPlacement& area = rq.work_area;
    const long long title = std::max(1, rq.cascade_step);
    std::vector<long long> tops = {area.top}, ends = {Bottom(area)}, lefts = {area.left}, rights = {Right(area)};
    if (top_band) tops.push_back(Bottom(*top_band));
    if (bottom_band) ends.push_back(bottom_band->top);
    for (const FormPlacement& o : rq.others) {
        tops.insert(tops.end(), {Bottom(o), o.top + title});
        ends.push_back(o.top);
        lefts.insert(lefts.end(), {Right(o), o.left + TitleToKeep(o)});
        rights.insert(rights.end(), {o.left, Right(o) - TitleToKeep(o)});
    }
    std::vector<long long> heights = SmallerSizes(tops, ends, rq.height, rq.min_height);
    const std::vector<long long> widths = SmallerSizes(lefts, rights, rq.width, rq.min_width);
    heights.insert(heights.begin(), rq.height);
    const auto fine_at = [&](long long width, long long height) {
        FirstPlacementRequest smaller = rq;
        smaller.width = Fit(width);
        smaller.height = Fit(height);
        const FormPlacement start = KeepInWorkArea({base.left, base.top, smaller.width, smaller.height}, area);
        const Covering at = LeastCovering(smaller, start, top_band, bottom_band);
        if (at.rules < best.rules) best = at;
        return at.rules.Fine();
    };
    for (std::size_t i = 1; i < heights.size(); ++i)
        if (fine_at(rq.width, heights[i])) return best.at;
    for (long long width : widths)
        for (long long height : heights)
            if (fine_at(width, height)) return best.at;
    if (!top_band || !best.rules.on_top_band) return best.at;
    return RunningPastTheBottom(rq, base, *top_band, bottom_band, widths, best);
}

// The first place on one side clear of the other windows, if any. Across the
// side, the window starts at the main window's edge or beyond another window
// standing out there; along it, at the main window's near edge, after another
// window's far edge, or slid to the work area's end.
std::optional<FormPlacement> FreeOnSide(MainWindowSide side, const FirstPlacementRequest& rq) {
    const FormPlacement& main = rq.main_frame;
    const FormPlacement& area = rq.work_area;
    const long long w = rq.width, h = rq.height;
    const bool beside = side == MainWindowSide::Right || side == MainWindowSide::Left;
    std::vector<long long> across, along;
    switch (side) {
    case MainWindowSide::Right:
        across.push_back(Right(main));
        for (const FormPlacement& o : rq.others) across.push_back(Right(o));
        break;
    case MainWindowSide::Left:
        across.push_back(main.left - w);
        for (const FormPlacement& o : rq.others) across.push_back(o.left - w);
        break;
    case MainWindowSide::Below:
        across.push_back(Bottom(main));
        for (const FormPlacement& o : rq.others) across.push_back(Bottom(o));
        break;
    case MainWindowSide::Above:
        across.push_back(main.top - h);
        for (const FormPlacement& o : rq.others) across.push_back(o.top - h);
        break;
    }
    // Outwards from the main window: never back over it.
    const long long first = across.front();
    const bool outwards_grows = side == MainWindowSide::Right || side == MainWindowSide::Below;
    across.erase(std::remove_if(across.begin(), across.end(),
                                [&](long long v) { return outwards_grows ? v < first : v > first; }),
                 across.end());
    std::sort(across.begin(), across.end());
    if (!outwards_grows) std::reverse(across.begin(), across.end());

    const long long near_edge = beside ? main.top : main.left;
    const long long extent = beside ? h : w;
    const long long area_start = beside ? area.top : area.left;
    const long long area_end = beside ? Bottom(area) : Right(area);
    along.push_back(near_edge);
    for (const FormPlacement& o : rq.others) {
        const long long far_edge = beside ? Bottom(o) : Right(o);
        if (far_edge > near_edge) along.push_back(far_edge);
    }
    std::sort(along.begin() + 1, along.end());
    along.push_back(area_end - extent);
    for (long long& v : along) v = Slide(v, extent, area_start, area_end);

    for (long long a : across) {
        for (long long b : along) {
            FormPlacement at{Fit(beside ? a : b), Fit(beside ? b : a), rq.width, rq.height};
            if (!Inside(at, area)) continue;
            if (std::none_of(rq.others.begin(), rq.others.end(),
                             [&](const FormPlacement& o) { return Overlap(at, o); }))
                return at;
        }
    }
    return std::nullopt;
}

}  // namespace

int TitleBarToKeep(int title_bar_width) {
    const long long width = std::max(0, title_bar_width);
    return static_cast<int>(std::min(width, std::max<long long>((width + 2) / 3, 100)));
}

int TitleBarInSight(const FormPlacement& frame, int title_height, const std::vector<FormPlacement>& above) {
    return Fit(TitleInSight(TitleBarOf(frame, title_height), above.data(), above.size()));
}

FrameMargins MarginsBetween(const FormPlacement& frame, const FormPlacement& client) {
    return {Fit(static_cast<long long>(client.left) - frame.left), Fit(static_cast<long long>(client.top) - frame.top),
            Fit(Right(frame) - Right(client)), Fit(Bottom(frame) - Bottom(client))};
}

FormPlacement FrameAround(const FormPlacement& client, const FrameMargins& m) {
    return {Fit(static_cast<long long>(client.left) - m.left), Fit(static_cast<long long>(client.top) - m.top),
            Fit(static_cast<long long>(client.width) + m.left + m.right),
            Fit(static_cast<long long>(client.height) + m.top + m.bottom)};
}

FormPlacement ClientWithin(const FormPlacement& frame, const FrameMargins& m) {
    return {Fit(static_cast<long long>(frame.left) + m.left), Fit(static_cast<long long>(frame.top) + m.top),
            Fit(std::max<long long>(0, static_cast<long long>(frame.width) - m.left - m.right)),
            Fit(std::max<long long>(0, static_cast<long long>(frame.height) - m.top - m.bottom))};
}

FrameMargins InOwnPixels(const FrameMargins& m, double ratio) {
    if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1;
    const auto own = [ratio](int side) { return ubrix::SaturateRound<int>(side / ratio); };
    return {own(m.left), own(m.top), own(m.right), own(m.bottom)};
}

bool FrameIsDrawn(const FrameMargins& m) {
    return m.left >= 0 && m.top >= 0 && m.right >= 0 && m.bottom >= 0 && (m.left || m.top || m.right || m.bottom);
}

FrameMargins OwnMarginsFrom(const FrameMargins& widget, const std::optional<FrameMargins>& announced) {
    if (FrameIsDrawn(widget) || !announced) return widget;
    return FrameIsDrawn(*announced) ? *announced : widget;
}

FrameMargins MarginsToUse(const FormPlacement& frame, const FormPlacement& client, const FrameMargins& shown_window) {
    const FrameMargins own = MarginsBetween(frame, client);
    return FrameIsDrawn(own) ? own : shown_window;
}

FormPlacement KeepInWorkArea(const FormPlacement& form, int work_area_right, int work_area_bottom) {
    FormPlacement out = form;
    out.left = KeepOnAxis(form.left, form.width, 0, work_area_right);
    out.top = KeepOnAxis(form.top, form.height, 0, work_area_bottom);
    return out;
}

FormPlacement KeepInWorkArea(const FormPlacement& form, const FormPlacement& area) {
    FormPlacement out = form;
    out.left = KeepOnAxis(form.left, form.width, area.left, Right(area));
    out.top = KeepOnAxis(form.top, form.height, area.top, Bottom(area));
    return out;
}

FormPlacement FitInWorkArea(const FormPlacement& client, const FrameMargins& m, const FormPlacement& area) {
    FormPlacement fitted = client;
    const long long room_w = static_cast<long long>(area.width) - m.left - m.right;
    const long long room_h = static_cast<long long>(area.height) - m.top - m.bottom;
    fitted.width = Fit(std::max<long long>(0, std::min<long long>(client.width, room_w)));
    fitted.height = Fit(std::max<long long>(0, std::min<long long>(client.height, room_h)));
    const FormPlacement frame = KeepInWorkArea(FrameAround(fitted, m), area);
    return ClientWithin(frame, m);
}

FormPlacement BesideMainWindow(const FormPlacement& main, int width, int height, const FormPlacement& area) {
    constexpr MainWindowSide order[] = {MainWindowSide::Right, MainWindowSide::Left, MainWindowSide::Below,
                                        MainWindowSide::Above};
    for (MainWindowSide side : order)
        if (Room(side, main, area) >= Need(side, width, height)) return OnSide(side, main, width, height, area);
    // Nowhere without covering: the side with the most room relative to the need.
    MainWindowSide best = order[0];
    for (MainWindowSide side : order)
        if (Room(side, main, area) - Need(side, width, height) > Room(best, main, area) - Need(best, width, height))
            best = side;
    return OnSide(best, main, width, height, area);
}

namespace {

// Of the places tried around at (at its size, in the work area) that keep the
// rules, the first by key (the least wins); none where none does.
template <typename KeyOf>
std::optional<FormPlacement> BestKeepingRules(const FirstPlacementRequest& rq, const FormPlacement& at, KeyOf key_of) {
    const FormPlacement& area = rq.work_area;
    std::vector<long long> xs, ys;
    TriedPlaces(rq, at, xs, ys);
    std::optional<FormPlacement> best;
    decltype(key_of(at)) best_key{};
    for (long long y : ys) {
        for (long long x : xs) {
            const FormPlacement p{Fit(Slide(x, rq.width, area.left, Right(area))),
                                  Fit(Slide(y, rq.height, area.top, Bottom(area))), rq.width, rq.height};
            if (!KeepsPlaceRules(rq, p)) continue;
            const auto key = key_of(p);
            if (!best || key < best_key) {
                best = p;
                best_key = key;
            }
        }
    }
    return best;
}

// The place the first rules give (see FirstPlacement in the header), before
// the kept place's rules are asked.
FormPlacement FirstPlacementBy(const FirstPlacementRequest& rq) {
    for (MainWindowSide side : rq.sides)
        if (Room(side, rq.main_frame, rq.work_area) >= Need(side, rq.width, rq.height))
            if (std::optional<FormPlacement> at = FreeOnSide(side, rq)) return *at;
    // The first side in the order with room, else the side with the most room.
    std::optional<MainWindowSide> chosen;
    for (MainWindowSide side : rq.sides)
        if (!chosen && Room(side, rq.main_frame, rq.work_area) >= Need(side, rq.width, rq.height)) chosen = side;
    if (!chosen && !rq.sides.empty()) {
        chosen = rq.sides.front();
        for (MainWindowSide side : rq.sides)
            if (Room(side, rq.main_frame, rq.work_area) - Need(side, rq.width, rq.height) >
                Room(*chosen, rq.main_frame, rq.work_area) - Need(*chosen, rq.width, rq.height))
                chosen = side;
    }
    FormPlacement base = chosen ? OnSide(*chosen, rq.main_frame, rq.width, rq.height, rq.work_area)
                                : KeepInWorkArea({rq.main_frame.left, rq.main_frame.top, rq.width, rq.height},
                                                 rq.work_area);
    // Over the main window anyway: where it hides the least, below its bars.
    // (Also when a side had room but the other windows fill it: the main
    // window's middle is better covered than another window.)
    const std::optional<FormPlacement> top_band = TopBandOf(rq), bottom_band = BottomBandOf(rq);
    if (top_band || bottom_band) return BelowTheBars(rq, base, top_band, bottom_band);
    const long long step = std::max(1, rq.cascade_step);
    // A cascade that runs into the work area's edge starts again at its top
    // left; either crosses the area in so many steps.
    const long long tries =
        (std::max<long long>(0, rq.work_area.width) + std::max<long long>(0, rq.work_area.height)) / step + 1;
    // Its own title bar clear of the others too first (from base: the work
    // area's corner may hold the main window's bars, which a cascade does
    // not know); where no step gives that, the others' title bars alone.
    for (const bool own_too : {true, false}) {
        const FormPlacement starts[] = {base, FormPlacement{rq.work_area.left, rq.work_area.top, 0, 0}};
        for (std::size_t s = 0; s < (own_too ? 1 : 2); ++s) {
            const FormPlacement& start = starts[s];
            for (long long k = 0; k <= tries; ++k) {
                const FormPlacement at = KeepInWorkArea(
                    {Fit(start.left + k * step), Fit(start.top + k * step), rq.width, rq.height}, rq.work_area);
                if (KeepsTitleBarsInSight(at, rq.others, rq.cascade_step) &&
                    (!own_too || OwnTitleBarInSight(at, rq.others, rq.cascade_step)))
                    return at;
            }
        }
    }
    return base;
}

}  // namespace

bool KeepsPlaceRules(const FirstPlacementRequest& rq, const FormPlacement& at) {
    const std::optional<FormPlacement> top_band = TopBandOf(rq);
    return !(top_band && Overlap(at, *top_band)) && KeepsTitleBarsInSight(at, rq.others, rq.cascade_step) &&
           OwnTitleBarInSight(at, rq.others, rq.cascade_step);
}

// A first place is one a restart brings back unchanged (KeptPlacement): where
// the first rules' place in the work area breaks the kept place's rules, the
// nearest at its size that keeps them and is no closer to the main window:
// clear of it, and of its status bar, where the first rules' place was.
FormPlacement FirstPlacement(const FirstPlacementRequest& request) {
    const FormPlacement at = FirstPlacementBy(request);
    if (!Inside(at, request.work_area)) return at;
    FirstPlacementRequest rq = request;
    rq.width = at.width;
    rq.height = at.height;
    if (KeepsPlaceRules(rq, at)) return at;
    const std::optional<FormPlacement> bottom_band = BottomBandOf(rq);
    // Never onto the main window or its status bar where the first rules
    // kept it clear of them.
    const bool over_main = Overlap(at, rq.main_frame);
    const bool on_bottom_band = bottom_band && Overlap(at, *bottom_band);
    const auto worse = [&](const FormPlacement& p) {
        return std::tuple(!over_main && Overlap(p, rq.main_frame),
                          !on_bottom_band && bottom_band && Overlap(p, *bottom_band));
    };
    const std::optional<FormPlacement> kept = BestKeepingRules(
        rq, at, [&](const FormPlacement& p) { return std::tuple_cat(worse(p), std::tuple(Distance(p, at))); });
    return kept && worse(*kept) == std::tuple(false, false) ? *kept : at;
}

// The request for a window at `at`, its size and place kept within the
// work area (*kept).
static FirstPlacementRequest SizedAsKept(const FirstPlacementRequest& request, const FormPlacement& at, FormPlacement* kept) {
    FirstPlacementRequest rq = request;
    const FormPlacement& area = rq.work_area;
    *kept = at;
    kept->width = std::max(0, std::min(kept->width, area.width));
    kept->height = std::max(0, std::min(kept->height, area.height));
    *kept = KeepInWorkArea(*kept, area);
    rq.width = kept->width;
    rq.height = kept->height;
    return rq;
}

FormPlacement KeptPlacement(const FirstPlacementRequest& request, const FormPlacement& at) {
    FormPlacement kept;
    const FirstPlacementRequest rq = SizedAsKept(request, at, &kept);
    if (KeepsPlaceRules(rq, kept)) return kept;
    const std::optional<FormPlacement> nearest =
        BestKeepingRules(rq, kept, [&](const FormPlacement& p) { return Distance(p, kept); });
    if (nearest) return *nearest;
    return FirstPlacement(rq);
}

bool KeepsTitleBarsInSight(const FormPlacement& at, const std::vector<FormPlacement>& others, int title_height) {
    for (std::size_t i = 0; i < others.size(); ++i) {
        const FormPlacement bar = TitleBarOf(others[i], title_height);
        if (!Overlap(at, bar)) continue;
        if (TitleInSight(bar, others.data() + i + 1, others.size() - i - 1, &at) < TitleToKeep(others[i]))
            return false;
    }
    return true;
}

bool OwnTitleBarInSight(const FormPlacement& at, const std::vector<FormPlacement>& others, int title_height) {
    return OwnTitleMissing(at, others, title_height) == 0;
}

FormPlacement PlacementAfterMainWindowPut(const FirstPlacementRequest& request, const FormPlacement& at) {
    FormPlacement kept;
    const FirstPlacementRequest rq = SizedAsKept(request, at, &kept);
    const FormPlacement& area = rq.work_area;
    std::vector<long long> xs, ys;
    TriedPlaces(rq, kept, xs, ys);
    // Clear of the others before over them, then the nearest.
    std::optional<FormPlacement> best;
    std::tuple<bool, double> best_key{};
    for (long long y : ys) {
        for (long long x : xs) {
            const FormPlacement p{Fit(Slide(x, rq.width, area.left, Right(area))),
                                  Fit(Slide(y, rq.height, area.top, Bottom(area))), rq.width, rq.height};
            if (!Inside(p, area) || Overlap(p, rq.main_frame)) continue;
            if (!KeepsTitleBarsInSight(p, rq.others, rq.cascade_step) ||
                !OwnTitleBarInSight(p, rq.others, rq.cascade_step))
                continue;
            const bool on_others = std::any_of(rq.others.begin(), rq.others.end(),
                                               [&](const FormPlacement& o) { return Overlap(p, o); });
            const std::tuple<bool, double> key{on_others, Distance(p, kept)};
            if (!best || key < best_key) {
                best = p;
                best_key = key;
            }
        }
    }
    if (best) return *best;
    return KeptPlacement(request, at);
}

CornerOffsets OffsetsFromMainCorner(const FormPlacement& frame, const std::optional<FormPlacement>& main) {
    const long long right = main ? Right(*main) : 0, bottom = main ? Bottom(*main) : 0;
    return {Fit(frame.left - right), Fit(frame.top - bottom)};
}

FormPlacement FrameAtOffsets(const FormPlacement& frame, const std::optional<FormPlacement>& main,
                             std::optional<int> left, std::optional<int> top) {
    const long long right = main ? Right(*main) : 0, bottom = main ? Bottom(*main) : 0;
    FormPlacement out = frame;
    if (left) out.left = Fit(right + *left);
    if (top) out.top = Fit(bottom + *top);
    return out;
}
