// The placement arithmetic: frames around client areas, the work area, the
// first place beside the main window and the stored offsets' round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "placement/frame_placement.h"

namespace {

bool SameRect(const FormPlacement& a, const FormPlacement& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

std::string Text(const FormPlacement& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

bool Overlap(const FormPlacement& a, const FormPlacement& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

bool Inside(const FormPlacement& r, const FormPlacement& area) {
    return r.left >= area.left && r.top >= area.top && r.left + r.width <= area.left + area.width &&
           r.top + r.height <= area.top + area.height;
}

// A request for a frame of width x height on area beside the main window's
// frame, whose bands at the top (title, menu and tool bars) and at the bottom
// (status bar) no window may cover.
FirstPlacementRequest Request(const FormPlacement& area, const FormPlacement& main, int width, int height,
                              int top_band = 0, int bottom_band = 0) {
    return {.main_frame = main,
            .width = width,
            .height = height,
            .work_area = area,
            .others = {},
            .main_top_band = top_band,
            .main_bottom_band = bottom_band};
}

// The band at the top of the request's main window.
FormPlacement TopBand(const FirstPlacementRequest& rq) {
    return {rq.main_frame.left, rq.main_frame.top, rq.main_frame.width, rq.main_top_band};
}

constexpr FrameMargins kOpenbox{1, 20, 1, 1};  // 1 px sides, a 20 px title bar
constexpr FrameMargins kNone{};

}  // namespace

TEST(FrameMargins, FrameAndClientConvertBothWays) {
    const FormPlacement client{432, 157, 888, 715};
    const FormPlacement frame = FrameAround(client, kOpenbox);
    EXPECT_TRUE(SameRect(frame, {431, 137, 890, 736})) << Text(frame);
    EXPECT_TRUE(SameRect(ClientWithin(frame, kOpenbox), client));
    const FrameMargins m = MarginsBetween(frame, client);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.top, 20);
    EXPECT_EQ(m.right, 1);
    EXPECT_EQ(m.bottom, 1);
    EXPECT_TRUE(SameRect(FrameAround(client, kNone), client));
}

// The window manager states a frame in the screen's pixels; at scale 2 its
// 22 px title bar is 11 of the program's, and a 1 px border rounds up to 1
// as the class library rounds (taken as 22, the frame left a title bar's
// height free above a window put in a screen part).
TEST(FrameMargins, StatedInScreenPixelsTheyAreReckonedInTheProgramsOwn) {
    const struct {
        FrameMargins stated;
        double ratio;
        FrameMargins own;
    } cases[] = {
        {{1, 22, 1, 5}, 2.0, {1, 11, 1, 3}},
        {{4, 28, 4, 4}, 1.0, {4, 28, 4, 4}},
        {{3, 30, 3, 3}, 1.5, {2, 20, 2, 2}},
        {{1, 22, 1, 5}, 0.0, {1, 22, 1, 5}},  // no ratio known: as stated
    };
    for (const auto& c : cases) {
        const FrameMargins got = InOwnPixels(c.stated, c.ratio);
        EXPECT_EQ(std::tuple(got.left, got.top, got.right, got.bottom),
                  std::tuple(c.own.left, c.own.top, c.own.right, c.own.bottom))
            << c.ratio;
    }
}

TEST(FrameMargins, AnUnframedWindowReckonsWithAShownWindowsMargins) {
    const struct {
        const char* what;
        FormPlacement frame, client;
        FrameMargins shown;
        FrameMargins expected;
    } cases[] = {
        {"framed: its own", {99, 80, 102, 121}, {100, 100, 100, 100}, {2, 30, 2, 2}, {1, 20, 1, 1}},
        {"not yet framed: the shown window's", {100, 100, 100, 100}, {100, 100, 100, 100}, kOpenbox, kOpenbox},
        {"no window manager anywhere", {100, 100, 100, 100}, {100, 100, 100, 100}, kNone, kNone},
        // A busy window manager's frame not sized yet is smaller than the window.
        {"frame not sized yet: the shown window's", {100, 100, 3, 26}, {100, 100, 100, 100}, kOpenbox, kOpenbox},
    };
    for (const auto& c : cases) {
        const FrameMargins m = MarginsToUse(c.frame, c.client, c.shown);
        EXPECT_EQ(m.left, c.expected.left) << c.what;
        EXPECT_EQ(m.top, c.expected.top) << c.what;
        EXPECT_EQ(m.right, c.expected.right) << c.what;
        EXPECT_EQ(m.bottom, c.expected.bottom) << c.what;
    }
}

// A widget framed after its last move keeps no margins, or a frame not sized
// yet; the window manager's announced ones serve then, unless they are none
// too (it announces none at times for a framed window).
TEST(FrameMargins, AWindowsOwnMarginsAreTheFirstDrawnOfTheWidgetsAndTheAnnouncedOnes) {
    const FrameMargins not_sized{0, 0, -97, -74};
    const struct {
        const char* what;
        FrameMargins widget;
        std::optional<FrameMargins> announced;
        FrameMargins expected;
    } cases[] = {
        {"the widget's drawn: those", kOpenbox, FrameMargins{2, 30, 2, 2}, kOpenbox},
        {"the widget's none: the announced", kNone, kOpenbox, kOpenbox},
        {"the widget's not sized yet: the announced", not_sized, kOpenbox, kOpenbox},
        {"both none: none", kNone, kNone, kNone},
        {"the announced not drawn either: the widget's", not_sized, not_sized, not_sized},
        {"hidden (nothing announced): the widget's", kNone, std::nullopt, kNone},
    };
    for (const auto& c : cases) {
        const FrameMargins m = OwnMarginsFrom(c.widget, c.announced);
        EXPECT_EQ(m.left, c.expected.left) << c.what;
        EXPECT_EQ(m.top, c.expected.top) << c.what;
        EXPECT_EQ(m.right, c.expected.right) << c.what;
        EXPECT_EQ(m.bottom, c.expected.bottom) << c.what;
    }
}

TEST(KeepInWorkArea, MovesOnlyWhatSticksOut) {
    const struct {
        const char* what;
        FormPlacement form;
        int right, bottom;
        int left, top;
    } cases[] = {
        {"inside", {100, 100, 400, 300}, 1920, 1080, 100, 100},
        {"right overhang", {1700, 100, 400, 300}, 1920, 1080, 1520, 100},
        {"exactly at the edge", {1520, 780, 400, 300}, 1920, 1080, 1520, 780},
        {"bottom overhang", {10, 900, 400, 300}, 1920, 1080, 10, 780},
        {"wider than the area, left 0 stays", {0, 0, 2500, 1500}, 1920, 1080, 0, 0},
        {"wider than the area, left 5 goes to 0", {5, 5, 2500, 1500}, 1920, 1080, 0, 0},
        {"negative", {-30, -1, 400, 300}, 1920, 1080, 0, 0},
        {"negative and wider", {-30, 10, 2500, 300}, 1920, 1080, 0, 10},
        {"far beyond", {INT_MAX, INT_MAX, INT_MAX, 300}, 1920, 1080, 0, 780},
    };
    for (const auto& c : cases) {
        const FormPlacement out = KeepInWorkArea(c.form, c.right, c.bottom);
        EXPECT_EQ(out.left, c.left) << c.what;
        EXPECT_EQ(out.top, c.top) << c.what;
        EXPECT_EQ(out.width, c.form.width) << c.what;
        EXPECT_EQ(out.height, c.form.height) << c.what;
    }
}

TEST(KeepInWorkArea, AnOffsetWorkAreaKeepsItsLeftAndTopClear) {
    const FormPlacement area{60, 30, 1860, 1050};  // panels at the left and at the top
    const struct {
        const char* what;
        FormPlacement form;
        int left, top;
    } cases[] = {
        {"inside", {100, 100, 400, 300}, 100, 100},
        {"under the panels", {10, 5, 400, 300}, 60, 30},
        {"right and bottom overhang", {1700, 900, 400, 300}, 1520, 780},
        {"wider than the area", {100, 100, 2500, 1500}, 60, 30},
        {"at the area's corner, however wide", {60, 30, 2500, 1500}, 60, 30},
    };
    for (const auto& c : cases) {
        const FormPlacement out = KeepInWorkArea(c.form, area);
        EXPECT_EQ(out.left, c.left) << c.what;
        EXPECT_EQ(out.top, c.top) << c.what;
    }
}

// The frame, not the client area, is what must stay on the screen: a client
// that just fits still has its title bar above and its borders around it.
TEST(KeepInWorkArea, TheWholeFrameComesOnTheScreen) {
    const FormPlacement area{0, 0, 1920, 1080};
    const struct {
        const char* what;
        FormPlacement client;
        FormPlacement expected_client;
    } cases[] = {
        {"client at the top edge: the title bar comes down", {500, 0, 400, 300}, {500, 20, 400, 300}},
        {"client at the right edge: the border comes in", {1520, 100, 400, 300}, {1519, 100, 400, 300}},
        {"client on the bottom edge", {100, 780, 400, 300}, {100, 779, 400, 300}},
        {"frame just inside stays", {1, 20, 1918, 1059}, {1, 20, 1918, 1059}},
    };
    for (const auto& c : cases) {
        const FormPlacement frame = KeepInWorkArea(FrameAround(c.client, kOpenbox), area);
        EXPECT_TRUE(SameRect(ClientWithin(frame, kOpenbox), c.expected_client))
            << c.what << ": " << Text(ClientWithin(frame, kOpenbox));
    }
}

TEST(BesideMainWindow, TakesTheFirstSideWithRoomAndNeverCoversWhereTheScreenAllows) {
    const FormPlacement area{0, 30, 1600, 970};  // a panel at the top
    const struct {
        const char* what;
        FormPlacement main;
        int width, height;
        int left, top;
    } cases[] = {
        {"room at the right", {100, 100, 800, 600}, 400, 300, 900, 100},
        {"right full, room at the left", {700, 100, 800, 600}, 400, 300, 300, 100},
        {"no room at the sides, below", {100, 100, 1400, 500}, 400, 300, 100, 600},
        {"only above", {100, 500, 1400, 480}, 400, 300, 100, 200},
        {"right, slid up to stay inside", {100, 800, 800, 100}, 400, 300, 900, 700},
        {"main window under the top panel", {100, 0, 800, 600}, 400, 300, 900, 30},
        {"main fills the screen: the least covering side, inside", {0, 30, 1600, 970}, 400, 300, 0, 700},
    };
    for (const auto& c : cases) {
        const FormPlacement out = BesideMainWindow(c.main, c.width, c.height, area);
        EXPECT_EQ(out.left, c.left) << c.what;
        EXPECT_EQ(out.top, c.top) << c.what;
        EXPECT_EQ(out.width, c.width) << c.what;
        EXPECT_EQ(out.height, c.height) << c.what;
        // With no other window about, the first placement agrees.
        EXPECT_TRUE(SameRect(FirstPlacement(Request(area, c.main, c.width, c.height)), out)) << c.what;
    }
}

TEST(BesideMainWindow, ExtremeGeometryStaysInTheWorkArea) {
    const FormPlacement area{0, 0, 1920, 1080};
    const FormPlacement out = BesideMainWindow({INT_MAX - 10, INT_MAX - 10, 1000, 1000}, 300, 200, area);
    EXPECT_TRUE(Inside(out, area)) << Text(out);
    FirstPlacementRequest rq{{INT_MAX - 10, INT_MAX - 10, 1000, 1000}, 300, 200, area, {{0, 0, 300, 200}}};
    EXPECT_TRUE(Inside(FirstPlacement(rq), area));
}

// The main window of the designed size on a 1920 x 1080 screen: its frame at
// 431,137 with 890 x 736; 589 px of room at its right, 431 at its left.
TEST(FirstPlacement, OpensBesideTheMainWindowAndClearOfTheOthers) {
    const FormPlacement area{0, 0, 1920, 1080};
    const FormPlacement main{431, 137, 890, 736};
    using S = MainWindowSide;
    const std::vector<S> tool_order = {S::Right, S::Left, S::Below, S::Above};
    const std::vector<S> below_first = {S::Below, S::Right, S::Left};
    const struct {
        const char* what;
        int width, height;
        std::vector<FormPlacement> others;
        std::vector<S> sides;
        FormPlacement expected;
    } cases[] = {
        {"alone: right of the main window, its top aligned", 422, 205, {}, tool_order, {1321, 137, 422, 205}},
        {"below the one already there", 422, 205, {{1321, 137, 422, 205}}, tool_order, {1321, 342, 422, 205}},
        {"below the lowest of a column",
         300,
         300,
         {{1321, 137, 422, 205}, {1321, 342, 587, 325}},
         tool_order,
         {1321, 667, 300, 300}},
        {"column full: a second column beyond the narrow window",
         160,
         400,
         {{1321, 137, 422, 500}, {1321, 637, 587, 400}},
         tool_order,
         {1743, 137, 160, 400}},
        {"right side full: at the left",
         420,
         300,
         {{1321, 0, 599, 1080}},
         tool_order,
         {11, 137, 420, 300}},
        {"left taken too: below, where 207 px of room remain",
         500,
         200,
         {{1321, 0, 599, 1080}, {0, 0, 431, 1080}},
         tool_order,
         {431, 873, 500, 200}},
        {"below first (the remote controller at start)", 600, 190, {}, below_first, {431, 873, 600, 190}},
        {"below first, too high for below: right", 580, 300, {}, below_first, {1321, 137, 580, 300}},
        {"slid up at the right to stay inside", 400, 1000, {}, tool_order, {1321, 80, 400, 1000}},
    };
    for (const auto& c : cases) {
        FirstPlacementRequest rq = Request(area, main, c.width, c.height);
        rq.others = c.others;
        rq.sides = c.sides;
        const FormPlacement out = FirstPlacement(rq);
        EXPECT_TRUE(SameRect(out, c.expected)) << c.what << ": " << Text(out);
        EXPECT_TRUE(Inside(out, area)) << c.what;
        EXPECT_FALSE(Overlap(out, main)) << c.what;
        for (const FormPlacement& o : c.others) EXPECT_FALSE(Overlap(out, o)) << c.what << " over " << Text(o);
    }
}

TEST(FirstPlacement, CascadesByTheTitleBarWhenNoSideHasAFreePlace) {
    const FormPlacement area{0, 0, 1600, 1000};
    const FormPlacement main{0, 0, 1200, 980};  // room only at the right, 400 px
    FirstPlacementRequest rq = Request(area, main, 390, 700);
    rq.cascade_step = 20;
    // Windows opened one after another: the first at the right, each next one
    // a title bar lower and further right, never with its title bar under
    // another's, always wholly on the screen.
    std::vector<FormPlacement> opened;
    for (int i = 0; i < 6; ++i) {
        rq.others = opened;
        const FormPlacement out = FirstPlacement(rq);
        EXPECT_TRUE(Inside(out, area)) << i << ": " << Text(out);
        for (const FormPlacement& o : opened)
            EXPECT_FALSE(std::abs(o.left - out.left) < 20 && std::abs(o.top - out.top) < 20)
                << i << ": " << Text(out) << " hides the title of " << Text(o);
        opened.push_back(out);
    }
    EXPECT_TRUE(SameRect(opened[0], {1200, 0, 390, 700})) << Text(opened[0]);
    // The cascade runs down the screen (the right edge holds it in).
    EXPECT_EQ(opened[1].top, 20);
    EXPECT_EQ(opened[2].top, 40);
    EXPECT_EQ(opened[1].left, 1210);
}

// On 1600 x 1000 the designed main window leaves no side wide or high enough:
// the windows cover it, never its title and menu bars, and not each other
// while there is room for that.
TEST(FirstPlacement, WithoutRoomBesideTheMainWindowItsTopBandStaysClear) {
    FirstPlacementRequest rq = Request({0, 0, 1600, 1000}, {431, 137, 890, 804}, 0, 0, 50);  // title and menu bar
    const FormPlacement band = TopBand(rq);
    const int sizes[][2] = {{587, 325}, {552, 225}, {422, 205}, {592, 439}};
    std::vector<FormPlacement> opened;
    for (const auto& size : sizes) {
        rq.width = size[0];
        rq.height = size[1];
        rq.others = opened;
        const FormPlacement out = FirstPlacement(rq);
        EXPECT_TRUE(Inside(out, rq.work_area)) << Text(out);
        EXPECT_FALSE(Overlap(out, band)) << Text(out);
        for (const FormPlacement& o : opened) EXPECT_FALSE(Overlap(out, o)) << Text(out) << " over " << Text(o);
        opened.push_back(out);
    }
}

// A window too wide or high for every side (the remote controller at start)
// covers the main window where it hides the least of it, and never its title,
// menu and tool bars or its status bar: on 1920 x 1080 and 1600 x 1000, and
// at a scale factor of 1.5 (1280 x 720 and 1066 x 666 in the program's pixels).
TEST(FirstPlacement, WithoutRoomItHidesTheLeastOfTheMainWindowAndNoneOfItsBars) {
    using S = MainWindowSide;
    const struct {
        const char* what;
        FormPlacement area, main;
        int top_band, bottom_band;
        std::vector<FormPlacement> others;
        std::optional<FormPlacement> expected;  // none: only the rules are checked
    } cases[] = {
        {"1920 x 1080: at the right, over the image's lower right corner",
         {0, 0, 1920, 1080}, {431, 137, 890, 804}, 76, 33, {}, FormPlacement{1089, 704, 831, 204}},
        {"1600 x 1000: at the left, where less of the main window lies",
         {0, 0, 1600, 1000}, {431, 137, 890, 804}, 76, 33, {}, FormPlacement{0, 704, 831, 204}},
        {"1.5 on 1920 x 1080: the main window the screen's height",
         {0, 0, 1280, 720}, {390, 0, 890, 720}, 51, 22, {}, FormPlacement{0, 494, 831, 204}},
        {"1.5 on 1600 x 1000", {0, 0, 1066, 666}, {176, 0, 890, 666}, 51, 22, {}, std::nullopt},
        {"clear of a tool window already over the main window",
         {0, 0, 1920, 1080}, {431, 137, 890, 804}, 76, 33, {{1089, 600, 831, 300}}, std::nullopt},
    };
    for (const auto& c : cases) {
        FirstPlacementRequest rq = Request(c.area, c.main, 831, 204, c.top_band, c.bottom_band);
        rq.others = c.others;
        rq.sides = {S::Below, S::Right, S::Left};
        const FormPlacement out = FirstPlacement(rq);
        if (c.expected) {
            EXPECT_TRUE(SameRect(out, *c.expected)) << c.what << ": " << Text(out);
        }
        EXPECT_TRUE(Inside(out, c.area)) << c.what << ": " << Text(out);
        const FormPlacement top = TopBand(rq);
        const FormPlacement bottom{c.main.left, c.main.top + c.main.height - c.bottom_band, c.main.width, c.bottom_band};
        EXPECT_FALSE(Overlap(out, top)) << c.what << ": " << Text(out) << " over the menu or tool bar";
        EXPECT_FALSE(Overlap(out, bottom)) << c.what << ": " << Text(out) << " over the status bar";
        for (const FormPlacement& o : c.others) EXPECT_FALSE(Overlap(out, o)) << c.what << " over " << Text(o);
    }
}

// On 1600 x 1000 the ROI list (Ctrl+L) after the remote controller and the
// levers window: the left side would hold it but they fill it, so it goes
// over the main window's middle rather than over either of them.
TEST(FirstPlacement, ASideFilledByOtherWindowsGivesWayToTheMainWindowsMiddle) {
    FirstPlacementRequest rq = Request({0, 0, 1600, 1000}, {431, 137, 890, 804}, 422, 268, 76, 33);
    rq.others = {{0, 705, 831, 204}, {0, 213, 571, 311}};
    const FormPlacement out = FirstPlacement(rq);
    EXPECT_TRUE(Inside(out, rq.work_area)) << Text(out);
    for (const FormPlacement& o : rq.others) EXPECT_FALSE(Overlap(out, o)) << Text(out) << " over " << Text(o);
    EXPECT_FALSE(Overlap(out, TopBand(rq))) << Text(out);
    EXPECT_FALSE(Overlap(out, {431, 908, 890, 33})) << Text(out);
}

namespace {

// The columns of a title bar (its top rows) left in sight by the windows
// above it: those where none covers the bar's middle row. Counted one by one,
// as a check on the placement's own reckoning.
int TitleInSight(const FormPlacement& frame, int title, const std::vector<FormPlacement>& above) {
    int seen = 0;
    for (int x = frame.left; x < frame.left + frame.width; ++x) {
        const FormPlacement column{x, frame.top + title / 2, 1, 1};
        seen += std::none_of(above.begin(), above.end(), [&](const FormPlacement& a) { return Overlap(column, a); });
    }
    return seen;
}

// What the windows opened after opened[i] leave of its title bar in sight.
int TitleInSightOf(const std::vector<FormPlacement>& opened, std::size_t i, int title) {
    const std::vector<FormPlacement> above(opened.begin() + static_cast<std::ptrdiff_t>(i) + 1, opened.end());
    return TitleInSight(opened[i], title, above);
}

// A tool window's frame and least frame at one screen and scale.
struct Frame {
    int width, height, min_width, min_height;
};

// The tool windows' frames at one screen and scale (in the program's pixels,
// as the program has them), the main window's frame and bars there, and the
// tallest least frame of the windows not open (the statistics window's).
struct Screen {
    const char* what;
    FormPlacement area, main;
    int top_band, bottom_band, title, room;
    Frame roi_list, levers, meta_info, console, remote, profiler;
    bool sizes_kept;  // every window keeps its width
};

const Screen kScreens[] = {
    {"1920 x 1080", {0, 0, 1920, 1080}, {431, 137, 890, 804}, 76, 32, 20, 441,
     {422, 268, 389, 174}, {571, 311, 483, 311}, {452, 747, 72, 95}, {598, 243, 598, 129}, {759, 204, 759, 204},
     {828, 397, 745, 313}, true},
    {"1600 x 1000", {0, 0, 1600, 1000}, {431, 137, 890, 804}, 76, 32, 20, 441,
     {422, 268, 389, 174}, {571, 311, 483, 311}, {452, 747, 72, 95}, {598, 243, 598, 129}, {759, 204, 759, 204},
     {828, 397, 745, 313}, true},
    {"960 x 540", {0, 0, 960, 540}, {67, 7, 890, 533}, 76, 32, 20, 441,
     {422, 268, 389, 174}, {571, 311, 483, 311}, {452, 533, 72, 95}, {598, 243, 598, 129}, {759, 204, 759, 204},
     {828, 397, 745, 313}, false},
    {"1.5 on 1920 x 1080", {0, 0, 1279, 719}, {387, 14, 890, 704}, 69, 30, 20, 432,
     {422, 259, 389, 165}, {571, 302, 483, 302}, {452, 704, 72, 86}, {598, 234, 598, 120}, {759, 195, 759, 195},
     {828, 388, 745, 304}, true},
    {"1.5 on 1600 x 1000", {0, 0, 1066, 666}, {174, 14, 890, 651}, 69, 30, 20, 432,
     {422, 259, 389, 165}, {571, 302, 483, 302}, {452, 651, 72, 86}, {598, 234, 598, 120}, {759, 195, 759, 195},
     {828, 388, 745, 304}, true},
    {"2 on 1920 x 1080", {0, 0, 960, 540}, {67, 18, 890, 521}, 66, 30, 20, 429,
     {422, 256, 389, 162}, {571, 299, 483, 299}, {452, 521, 72, 83}, {598, 231, 598, 117}, {759, 192, 759, 192},
     {828, 385, 745, 301}, false},
    {"2 on 1600 x 1000", {0, 0, 800, 500}, {3, 18, 794, 481}, 66, 30, 20, 429,
     {422, 256, 389, 162}, {571, 299, 483, 299}, {452, 481, 72, 83}, {598, 231, 598, 117}, {759, 192, 759, 192},
     {794, 385, 745, 301}, false},
};

FormPlacement BottomBand(const Screen& sc) {
    return {sc.main.left, sc.main.top + sc.main.height - sc.bottom_band, sc.main.width, sc.bottom_band};
}

}  // namespace

// The ROI list, the levers, Meta Information, the log console, the remote
// controller and the profiler opened one after another (the remote
// controller also first, as --listen shows it at start): each new window
// stays off the main window's title, menu and tool bars and its status bar
// and leaves every title bar under it TitleBarToKeep in sight, on the
// screens and scales users have. Where the screen is too small for that the
// windows are made lower and narrower, never below their least size; each
// window over the main window leaves room for a later one as high as the
// tallest least frame, so that the sixth still finds a place (at scale 2,
// windows put low one after another left none).
TEST(FirstPlacement, WindowsOpenedInTurnLeaveTheMainWindowsBarsAndEveryTitleBarInSight) {
    using S = MainWindowSide;
    for (const Screen& sc : kScreens) {
        for (const bool remote_first : {false, true}) {
            struct Window {
                const char* name;
                Frame frame;
                std::vector<S> sides;
            };
            const std::vector<S> tool = {S::Right, S::Left, S::Below, S::Above};
            std::vector<Window> order = {{"ROI list", sc.roi_list, tool},
                                         {"levers", sc.levers, tool},
                                         {"Meta Information", sc.meta_info, tool},
                                         {"log console", sc.console, tool},
                                         {"remote controller", sc.remote, {S::Below, S::Right, S::Left}},
                                         {"profiler", sc.profiler, tool}};
            if (remote_first) std::rotate(order.begin(), order.begin() + 4, order.begin() + 5);
            const FormPlacement bars{sc.main.left, sc.main.top, sc.main.width, sc.top_band};
            std::vector<FormPlacement> opened;
            std::vector<std::string> names;
            for (const Window& w : order) {
                const std::string what = std::string(sc.what) + (remote_first ? ", remote first: " : ": ") + w.name;
                FirstPlacementRequest rq =
                    Request(sc.area, sc.main, w.frame.width, w.frame.height, sc.top_band, sc.bottom_band);
                rq.min_width = w.frame.min_width;
                rq.min_height = w.frame.min_height;
                rq.others = opened;
                rq.sides = w.sides;
                rq.cascade_step = sc.title;
                rq.room_to_keep = sc.room;
                const FormPlacement out = FirstPlacement(rq);
                EXPECT_TRUE(Inside(out, sc.area)) << what << ": " << Text(out);
                EXPECT_FALSE(Overlap(out, bars)) << what << ": " << Text(out) << " over the main window's bars";
                EXPECT_FALSE(Overlap(out, BottomBand(sc))) << what << ": " << Text(out) << " over the status bar";
                if (sc.sizes_kept) {
                    EXPECT_EQ(out.width, rq.width) << what;
                } else {
                    EXPECT_GE(out.width, rq.min_width) << what;
                    EXPECT_LE(out.width, rq.width) << what;
                }
                EXPECT_GE(out.height, rq.min_height) << what;
                EXPECT_LE(out.height, rq.height) << what;
                opened.push_back(out);
                names.push_back(w.name);
                for (std::size_t i = 0; i + 1 < opened.size(); ++i)
                    EXPECT_GE(TitleInSightOf(opened, i, sc.title), TitleBarToKeep(opened[i].width))
                        << what << " hides the title bar of the " << names[i] << " at " << Text(opened[i]);
            }
        }
    }
}

// One rule places a window the first time and takes it back at a restart:
// each window of the walk above, brought back where its first show put it
// (at its size then, the same windows below it), stays where it is.
TEST(FirstPlacement, APlaceItGivesIsOneTheKeptPlaceRuleKeeps) {
    using S = MainWindowSide;
    for (const Screen& sc : kScreens) {
        for (const bool remote_first : {false, true}) {
            const std::vector<S> tool = {S::Right, S::Left, S::Below, S::Above};
            std::vector<std::tuple<const char*, Frame, std::vector<S>>> order = {
                {"ROI list", sc.roi_list, tool},       {"levers", sc.levers, tool},
                {"Meta Information", sc.meta_info, tool}, {"log console", sc.console, tool},
                {"remote controller", sc.remote, {S::Below, S::Right, S::Left}}, {"profiler", sc.profiler, tool}};
            if (remote_first) std::rotate(order.begin(), order.begin() + 4, order.begin() + 5);
            std::vector<FormPlacement> opened;
            for (const auto& [name, frame, sides] : order) {
                FirstPlacementRequest rq =
                    Request(sc.area, sc.main, frame.width, frame.height, sc.top_band, sc.bottom_band);
                rq.min_width = frame.min_width;
                rq.min_height = frame.min_height;
                rq.others = opened;
                rq.sides = sides;
                rq.cascade_step = sc.title;
                rq.room_to_keep = sc.room;
                const FormPlacement first = FirstPlacement(rq);
                rq.width = first.width;
                rq.height = first.height;
                const FormPlacement kept = KeptPlacement(rq, first);
                EXPECT_TRUE(SameRect(kept, first)) << sc.what << (remote_first ? ", remote first: " : ": ") << name
                                                   << " first at " << Text(first) << ", kept at " << Text(kept);
                opened.push_back(first);
            }
        }
    }
}

// The walk's windows at 1920 x 1080 and 1600 x 1000: the remote controller
// (shown at start), then the ROI list, the levers, the log console and Meta
// Information. Were the window manager to stack them in reverse (kwin does,
// when the main window is activated), every title bar would still be in
// sight: none is put inside the frame of a window opened before it.
TEST(FirstPlacement, NoTitleBarGoesInsideTheFrameOfAWindowOpenedBefore) {
    using S = MainWindowSide;
    for (const Screen& sc : {kScreens[0], kScreens[1]}) {
        const std::vector<S> tool = {S::Right, S::Left, S::Below, S::Above};
        const struct {
            const char* name;
            Frame frame;
            std::vector<S> sides;
        } order[] = {{"remote controller", sc.remote, {S::Below, S::Right, S::Left}},
                     {"ROI list", sc.roi_list, tool},
                     {"levers", sc.levers, tool},
                     {"log console", sc.console, tool},
                     {"Meta Information", sc.meta_info, tool}};
        std::vector<FormPlacement> opened;
        for (const auto& w : order) {
            FirstPlacementRequest rq = Request(sc.area, sc.main, w.frame.width, w.frame.height, sc.top_band,
                                               sc.bottom_band);
            rq.min_width = w.frame.min_width;
            rq.min_height = w.frame.min_height;
            rq.others = opened;
            rq.sides = w.sides;
            rq.cascade_step = sc.title;
            rq.room_to_keep = sc.room;
            const FormPlacement out = FirstPlacement(rq);
            EXPECT_TRUE(KeepsTitleBarsInSight(out, opened, sc.title)) << sc.what << ": " << w.name << " " << Text(out);
            EXPECT_TRUE(OwnTitleBarInSight(out, opened, sc.title)) << sc.what << ": " << w.name << " " << Text(out);
            opened.push_back(out);
        }
    }
}

// A window higher than the room beside the main window and between its bars
// (Meta Information on 1600 x 1000 with the ROI list and the levers open)
// goes below the title, menu and tool bars, made as high as the room between
// them and the status bar; beside the main window, over another window's
// lower part, it keeps its height.
TEST(FirstPlacement, AWindowTallerThanTheFreeColumnsIsMadeAsHighAsTheRoomBetweenTheBars) {
    const struct {
        const char* what;
        const Screen& screen;
        std::vector<FormPlacement> others;
        int height;  // expected
    } cases[] = {
        {"1600 x 1000", kScreens[1], {{9, 137, 422, 268}, {1029, 597, 571, 311}}, 804 - 76 - 32},
        {"1920 x 1080, beside the ROI list", kScreens[0], {{1321, 137, 422, 268}, {0, 597, 571, 311}}, 747},
        {"1.5 on 1920 x 1080", kScreens[3], {{0, 83, 422, 259}, {708, 83, 571, 302}}, 704 - 69 - 30},
        {"1.5 on 1600 x 1000", kScreens[4], {{0, 83, 422, 259}, {495, 83, 571, 302}}, 651 - 69 - 30},
    };
    for (const auto& c : cases) {
        const Screen& sc = c.screen;
        FirstPlacementRequest rq = Request(sc.area, sc.main, sc.meta_info.width, sc.meta_info.height, sc.top_band,
                                           sc.bottom_band);
        rq.min_width = sc.meta_info.min_width;
        rq.min_height = sc.meta_info.min_height;
        rq.others = c.others;
        const FormPlacement out = FirstPlacement(rq);
        EXPECT_TRUE(Inside(out, sc.area)) << c.what << ": " << Text(out);
        EXPECT_FALSE(Overlap(out, TopBand(rq))) << c.what << ": " << Text(out);
        EXPECT_FALSE(Overlap(out, BottomBand(sc))) << c.what << ": " << Text(out);
        EXPECT_EQ(out.width, sc.meta_info.width) << c.what << ": " << Text(out);
        EXPECT_EQ(out.height, c.height) << c.what << ": " << Text(out);
        EXPECT_TRUE(KeepsTitleBarsInSight(out, c.others, sc.title)) << c.what << ": " << Text(out);
    }
}

// The first window over the main window (the remote controller, shown at
// start by --listen, where no side has room for it): at the image's lower
// edge while the room above it holds the tallest window still to come, else
// right below the bars, so that a later window keeps every title bar in sight.
TEST(FirstPlacement, AWindowOverTheMainWindowLeavesRoomForATallerOneLater) {
    const struct {
        const char* what;
        const Screen& screen;
        int room;
        int top;  // expected
    } cases[] = {
        {"1920 x 1080: room enough above", kScreens[0], 441, 137 + 804 - 32 - 204},
        {"2 on 1920 x 1080: too little above, below the bars", kScreens[5], 429, 18 + 66},
        {"2 on 1920 x 1080, no room asked: lower edge", kScreens[5], 0, 18 + 521 - 30 - 192},
    };
    for (const auto& c : cases) {
        const Screen& sc = c.screen;
        FirstPlacementRequest rq =
            Request(sc.area, sc.main, sc.remote.width, sc.remote.height, sc.top_band, sc.bottom_band);
        rq.sides = {MainWindowSide::Below, MainWindowSide::Right, MainWindowSide::Left};
        rq.room_to_keep = c.room;
        const FormPlacement out = FirstPlacement(rq);
        EXPECT_EQ(out.top, c.top) << c.what << ": " << Text(out);
        EXPECT_FALSE(Overlap(out, BottomBand(sc))) << c.what << ": " << Text(out);
    }
}

// Where no place and size keep every title bar in sight the window goes
// where it hides the least of them; where only a narrower window keeps them,
// it is made narrower (its least height leaving no lower one).
TEST(FirstPlacement, WithoutRoomForTheRuleTheLeastOfTheTitleBarsIsHidden) {
    FirstPlacementRequest rq = Request({0, 0, 400, 300}, {0, 0, 400, 300}, 300, 250, 20);
    rq.cascade_step = 20;
    rq.others = {{0, 20, 400, 280}, {0, 40, 400, 260}};  // title bars' middle rows at 30 and 50
    rq.min_width = 300;
    rq.min_height = 250;
    FormPlacement out = FirstPlacement(rq);
    EXPECT_EQ(out.top, 50) << Text(out);  // over the second bar only
    EXPECT_EQ(TitleInSight(rq.others[0], 20, {rq.others[1], out}), 400) << Text(out);
    EXPECT_EQ(TitleInSight(rq.others[1], 20, {out}), 100) << Text(out);

    rq.work_area = rq.main_frame = {0, 0, 600, 400};
    rq.main_top_band = 50;
    rq.others = {{0, 50, 600, 350}};
    rq.width = 500;
    rq.height = rq.min_height = 340;
    rq.min_width = 200;
    out = FirstPlacement(rq);
    EXPECT_EQ(out.width, 400) << Text(out);
    EXPECT_EQ(out.height, 340) << Text(out);
    EXPECT_TRUE(KeepsTitleBarsInSight(out, rq.others, 20)) << Text(out);
    EXPECT_TRUE(Inside(out, rq.work_area)) << Text(out);
}

// Places stored on 1920 x 1080 (the levers, the ROI list and the log
// console at the right of a main window at 500,250) and brought back on
// 1024 x 768, where the main window fits the screen: each is pulled into the
// work area as before, then off the main window's title, menu and tool bars
// and clear of the title bars, as near to where it was as it can.
TEST(KeptPlacement, StoredPlacesOnASmallerScreenObeyTheFirstPlacesRules) {
    const FormPlacement big_main{500, 250, 890, 804};
    const FormPlacement stored[] = {{1390, 250, 571, 311}, {1390, 561, 422, 268}, {1390, 829, 598, 243}};
    const FormPlacement area{0, 0, 1024, 768}, main{134, 0, 890, 768};
    const int top_band = 76;
    std::vector<FormPlacement> opened;
    for (const FormPlacement& s : stored) {
        const CornerOffsets offsets = OffsetsFromMainCorner(s, big_main);
        const FormPlacement at = KeepInWorkArea(FrameAtOffsets(s, main, offsets.left, offsets.top), area);
        FirstPlacementRequest rq = Request(area, main, 0, 0, top_band, 33);
        rq.others = opened;
        const FormPlacement out = KeptPlacement(rq, at);
        EXPECT_TRUE(Inside(out, area)) << Text(out);
        EXPECT_FALSE(Overlap(out, TopBand(rq))) << Text(out);
        EXPECT_EQ(out.width, s.width) << Text(out);
        EXPECT_EQ(out.height, s.height) << Text(out);
        EXPECT_TRUE(KeepsTitleBarsInSight(out, opened, 20)) << Text(out);
        if (opened.empty()) {  // it only had to come down below the bars
            EXPECT_TRUE(SameRect(out, {at.left, main.top + top_band, at.width, at.height})) << Text(out);
        }
        opened.push_back(out);
    }
}

TEST(KeptPlacement, APlaceThatKeepsTheRulesStaysAndOneThatBreaksThemMovesTheLeast) {
    const FirstPlacementRequest base = Request({0, 0, 1600, 1000}, {431, 137, 890, 804}, 0, 0, 76, 33);
    const struct {
        const char* what;
        FormPlacement at;
        std::vector<FormPlacement> below;
        FormPlacement expected;
    } cases[] = {
        {"beside the main window", {1321, 137, 200, 150}, {}, {1321, 137, 200, 150}},
        {"over the main window's middle", {600, 400, 200, 150}, {}, {600, 400, 200, 150}},
        {"over its menu bar: down below the bars", {600, 150, 200, 150}, {}, {600, 213, 200, 150}},
        {"over another's title bar: aside, both bars in sight whichever is above",
         {600, 305, 300, 150}, {{600, 300, 300, 200}}, {700, 305, 300, 150}},
        {"larger than the screen: as large as it",
         {-50, -50, 1700, 1100}, {}, {0, 0, 1600, 1000}},
    };
    for (const auto& c : cases) {
        FirstPlacementRequest rq = base;
        rq.others = c.below;
        const FormPlacement out = KeptPlacement(rq, c.at);
        if (c.expected.width == 1600) {
            // Nowhere clear of the bars at that size: the first place's rules make it smaller.
            EXPECT_TRUE(Inside(out, rq.work_area)) << c.what << ": " << Text(out);
            EXPECT_FALSE(Overlap(out, TopBand(rq))) << c.what << ": " << Text(out);
            continue;
        }
        EXPECT_TRUE(SameRect(out, c.expected)) << c.what << ": " << Text(out);
    }
}

// The title bar rule itself: what the windows above leave of a 600 px bar.
TEST(KeepsTitleBarsInSight, AThirdAndAtLeast100PxOfEveryTitleBarStayUncovered) {
    const FormPlacement low{100, 100, 600, 300};
    const struct {
        const char* what;
        FormPlacement at;
        std::vector<FormPlacement> others;
        bool kept;
    } cases[] = {
        {"below the title bar", {100, 120, 600, 300}, {low}, true},
        {"over its lower part only", {100, 111, 600, 300}, {low}, true},
        {"over its middle", {100, 110, 600, 300}, {low}, false},
        {"over its right two thirds", {300, 90, 600, 300}, {low}, true},
        {"a pixel more", {299, 90, 600, 300}, {low}, false},
        {"over its right part, another window over its left",
         {500, 90, 600, 300}, {low, {0, 50, 350, 100}}, false},
        {"the window over the left lies below it", {500, 90, 600, 300}, {{0, 50, 350, 100}, low}, true},
        {"a narrow window's bar: 100 px of it", {170, 100, 50, 50}, {{100, 100, 150, 100}}, true},
        {"a narrow window's bar: less than 100 px", {160, 100, 60, 50}, {{100, 100, 150, 100}}, false},
        {"a bar narrower than 100 px: all of it", {190, 100, 50, 50}, {{100, 100, 90, 100}}, true},
        {"a bar narrower than 100 px: a pixel of it", {189, 100, 50, 50}, {{100, 100, 90, 100}}, false},
        {"over all of it", {100, 100, 600, 300}, {low}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeepsTitleBarsInSight(c.at, c.others, 20), c.kept) << c.what;
        // What each bar keeps in sight, against its columns counted one by one.
        for (std::size_t i = 0; i < c.others.size(); ++i) {
            std::vector<FormPlacement> above(c.others.begin() + static_cast<std::ptrdiff_t>(i) + 1, c.others.end());
            above.push_back(c.at);
            EXPECT_EQ(TitleBarInSight(c.others[i], 20, above), TitleInSight(c.others[i], 20, above)) << c.what;
        }
    }
}

TEST(TitleBarToKeep, AThirdAtLeast100PxAllOfAShorterBar) {
    const int cases[][2] = {{0, 0}, {60, 60}, {100, 100}, {299, 100}, {300, 100}, {301, 101}, {758, 253},
                            {1516, 506}, {-5, 0}, {INT_MAX, 715827883}};
    for (const auto& c : cases) EXPECT_EQ(TitleBarToKeep(c[0]), c[1]) << c[0];
}

// A first size made for a large screen: the whole frame fits the work area,
// the size shrinks only where it must and the frame moves in from the edges.
TEST(FitInWorkArea, TheWholeFrameFitsAtAnyScale) {
    constexpr FrameMargins kOpenboxHandle{1, 20, 1, 5};  // and a 5 px handle at the bottom
    const FormPlacement designed{432, 157, 888, 779};
    const struct {
        const char* what;
        FormPlacement area;
        FrameMargins margins;
        FormPlacement client, expected;
    } cases[] = {
        {"1920 x 1080: as designed", {0, 0, 1920, 1080}, kOpenboxHandle, designed, designed},
        {"1600 x 1000: as designed", {0, 0, 1600, 1000}, kOpenboxHandle, designed, designed},
        {"1.5 on 1920 x 1080: lower, moved left and up", {0, 0, 1280, 720}, kOpenboxHandle, designed,
         {391, 20, 888, 695}},
        {"1.5 on 1600 x 1000", {0, 0, 1066, 666}, kOpenboxHandle, designed, {177, 20, 888, 641}},
        {"narrower than the window, under a top panel", {0, 30, 800, 600}, kOpenboxHandle, designed,
         {1, 50, 798, 575}},
        {"no window manager", {0, 0, 1280, 720}, kNone, designed, {392, 0, 888, 720}},
        {"exactly as high as the screen", {0, 0, 1920, 804}, kOpenboxHandle, {432, 20, 888, 779}, {432, 20, 888, 779}},
    };
    for (const auto& c : cases) {
        const FormPlacement out = FitInWorkArea(c.client, c.margins, c.area);
        EXPECT_TRUE(SameRect(out, c.expected)) << c.what << ": " << Text(out);
        EXPECT_TRUE(Inside(FrameAround(out, c.margins), c.area)) << c.what;
    }
}

// A window stored where it was left comes back to the same client area after
// a restart: offsets are written from its frame and read back into a frame,
// reckoned before the window manager framed it with the main window's margins.
TEST(CornerOffsets, ARestartPutsTheWindowBackExactlyWhereItWas) {
    const FormPlacement area{0, 0, 1920, 1080};
    const struct {
        const char* what;
        FrameMargins margins;
        FormPlacement main_client, client;
    } cases[] = {
        {"the console beside the main window", kOpenbox, {432, 157, 888, 715}, {1321, 137, 585, 300}},
        {"the ROI list lower down", kOpenbox, {432, 157, 888, 715}, {1321, 407, 420, 180}},
        {"the remote controller below", kOpenbox, {432, 157, 888, 715}, {832, 770, 387, 171}},
        {"at the work area's top left, title bar on the screen", kOpenbox, {432, 157, 888, 715}, {1, 20, 300, 200}},
        {"at the work area's lower right corner", kOpenbox, {432, 157, 888, 715}, {1619, 878, 300, 201}},
        {"a thicker bottom border", {1, 20, 1, 5}, {432, 157, 888, 715}, {1321, 137, 585, 300}},
        {"no window manager", kNone, {432, 157, 888, 715}, {1320, 137, 585, 300}},
    };
    for (const auto& c : cases) {
        const FormPlacement main_frame = FrameAround(c.main_client, c.margins);
        // First session: the framed window is stored.
        const CornerOffsets stored = OffsetsFromMainCorner(FrameAround(c.client, c.margins), main_frame);
        // Next session: not yet shown, the window stands unframed somewhere.
        const FormPlacement unshown{0, 0, c.client.width, c.client.height};
        const FrameMargins margins = MarginsToUse(unshown, unshown, MarginsBetween(main_frame, c.main_client));
        const FormPlacement frame = KeepInWorkArea(
            FrameAtOffsets(FrameAround(unshown, margins), main_frame, stored.left, stored.top), area);
        EXPECT_TRUE(SameRect(ClientWithin(frame, margins), c.client))
            << c.what << ": " << Text(ClientWithin(frame, margins));
        // Stored again from there, the offsets do not creep.
        const CornerOffsets again = OffsetsFromMainCorner(frame, main_frame);
        EXPECT_EQ(again.left, stored.left) << c.what;
        EXPECT_EQ(again.top, stored.top) << c.what;
    }
}

TEST(CornerOffsets, EachStoredOffsetMovesOnlyItsEdgeAndCountsFromZeroWithoutAMainWindow) {
    const FormPlacement main{431, 137, 890, 736};  // corner 1321,873
    const FormPlacement frame{10, 20, 300, 200};
    EXPECT_TRUE(SameRect(FrameAtOffsets(frame, main, -100, std::nullopt), {1221, 20, 300, 200}));
    EXPECT_TRUE(SameRect(FrameAtOffsets(frame, main, std::nullopt, -300), {10, 573, 300, 200}));
    EXPECT_TRUE(SameRect(FrameAtOffsets(frame, main, std::nullopt, std::nullopt), frame));
    EXPECT_TRUE(SameRect(FrameAtOffsets(frame, std::nullopt, 50, 60), {50, 60, 300, 200}));
    const CornerOffsets o = OffsetsFromMainCorner(frame, std::nullopt);
    EXPECT_EQ(o.left, 10);
    EXPECT_EQ(o.top, 20);
    // Any stored value gives a position a window system can hold.
    const FormPlacement far = FrameAtOffsets(frame, main, INT_MAX, INT_MIN);
    EXPECT_EQ(far.left, INT_MAX / 2);
    EXPECT_EQ(far.top, INT_MIN / 2);
}

// The other windows stacked above a window at will (kwin reverses a family's
// order when its main window is activated): its own title bar must keep what
// the rule keeps of every bar.
TEST(OwnTitleBarInSight, NoTitleBarIsPutInsideAnotherWindowsFrame) {
    const FormPlacement remote{900, 216, 600, 400};
    const struct {
        const char* what;
        FormPlacement at;
        std::vector<FormPlacement> others;
        bool kept;
    } cases[] = {
        {"on the other's title row, under its frame", {1000, 216, 450, 300}, {remote}, false},
        {"a title bar lower, inside its frame", {950, 236, 450, 300}, {remote}, false},
        {"beside it", {450, 216, 450, 300}, {remote}, true},
        {"below it", {1000, 616, 450, 300}, {remote}, true},
        {"a third of its bar out at the left", {750, 300, 450, 300}, {remote}, true},
        {"a pixel less out", {751, 300, 450, 300}, {remote}, false},
        {"its bar's middle row clear below the other's bottom", {1000, 606, 450, 300}, {remote}, true},
        {"the rest hidden by a second window", {750, 300, 450, 300}, {remote, {700, 290, 100, 50}}, false},
        {"nothing else open", {0, 0, 10, 10}, {}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(OwnTitleBarInSight(c.at, c.others, 20), c.kept) << c.what;
}

// Half and quarter screen from the designed main window with four tool
// windows at its right: each window follows the corner, then finds the
// nearest place clear of the main window (where the screen has room), every
// title bar in sight (its own too) and the main window's bars free.
TEST(PlacementAfterMainWindowPut, HalvesAndQuartersLeaveTheMainWindowAndEveryTitleBarFree) {
    const FormPlacement sizes[] = {{0, 0, 573, 339}, {0, 0, 424, 296}, {0, 0, 600, 271}, {0, 0, 502, 330}};
    const struct {
        const char* what;
        FormPlacement area;
        FormPlacement before;  // the main window
        int title;
        bool room;  // the free part of every screen part holds every window
    } screens[] = {
        {"1600 x 1000", {0, 0, 1600, 1000}, {431, 137, 890, 804}, 20, false},
        {"1920 x 1080 under a panel", {0, 27, 1920, 1053}, {500, 250, 890, 804}, 24, true},
        {"1024 x 768", {0, 0, 1024, 768}, {134, 0, 890, 768}, 20, false},
    };
    for (const auto& screen : screens) {
        for (int part = 0; part < 8; ++part) {
            SCOPED_TRACE(std::string(screen.what) + ", part " + std::to_string(part));
            const FormPlacement& a = screen.area;
            const int half_w = a.width / 2, half_h = a.height / 2;
            const FormPlacement parts[] = {{a.left, a.top, half_w, a.height},
                                           {a.left + half_w, a.top, half_w, a.height},
                                           {a.left, a.top, a.width, half_h},
                                           {a.left, a.top + half_h, a.width, half_h},
                                           {a.left, a.top, half_w, half_h},
                                           {a.left + half_w, a.top, half_w, half_h},
                                           {a.left, a.top + half_h, half_w, half_h},
                                           {a.left + half_w, a.top + half_h, half_w, half_h}};
            const FormPlacement main = parts[part];
            const int dx = (main.left + main.width) - (screen.before.left + screen.before.width);
            const int dy = (main.top + main.height) - (screen.before.top + screen.before.height);
            FirstPlacementRequest rq = Request(a, main, 0, 0, 76, 33);
            rq.cascade_step = screen.title;
            std::vector<FormPlacement> placed;
            int top = screen.before.top;
            for (const FormPlacement& size : sizes) {
                // Stacked at the main window's right before, as first shows put them.
                const FormPlacement stood{screen.before.left + screen.before.width, top, size.width, size.height};
                top += size.height;
                const FormPlacement followed =
                    KeepInWorkArea({stood.left + dx, stood.top + dy, stood.width, stood.height}, a);
                rq.width = followed.width;
                rq.height = followed.height;
                rq.others = placed;
                const FormPlacement out = PlacementAfterMainWindowPut(rq, followed);
                EXPECT_TRUE(Inside(out, a)) << Text(out);
                EXPECT_FALSE(Overlap(out, TopBand(rq))) << Text(out);
                EXPECT_TRUE(KeepsTitleBarsInSight(out, placed, screen.title)) << Text(out);
                if (screen.room) {
                    EXPECT_TRUE(OwnTitleBarInSight(out, placed, screen.title)) << Text(out);
                    EXPECT_FALSE(Overlap(out, main)) << Text(out);
                    EXPECT_EQ(out.width, size.width);
                    EXPECT_EQ(out.height, size.height);
                }
                placed.push_back(out);
            }
        }
    }
}

// The nearest free place wins: a window the corner pushed onto the main
// window leaves it on the nearer side, and one clear of it stays.
TEST(PlacementAfterMainWindowPut, TheNearestFreePlaceWinsAndAFreePlaceStays) {
    const FormPlacement area{0, 0, 1600, 1000};
    const struct {
        const char* what;
        FormPlacement main;
        FormPlacement at;
        std::vector<FormPlacement> below;
        FormPlacement expected;
    } cases[] = {
        {"bottom-right quarter: up above it", {800, 500, 800, 500}, {1100, 520, 500, 300}, {}, {1100, 200, 500, 300}},
        {"bottom-right quarter: left of it", {800, 500, 800, 500}, {820, 600, 300, 300}, {}, {500, 600, 300, 300}},
        {"top half: down below it", {0, 0, 1600, 500}, {1000, 100, 500, 300}, {}, {1000, 500, 500, 300}},
        {"clear of it: stays", {0, 0, 800, 1000}, {900, 300, 500, 300}, {}, {900, 300, 500, 300}},
        {"below it a window there already: beside that one",
         {0, 0, 1600, 500}, {1000, 100, 500, 300}, {{1000, 500, 600, 400}}, {500, 500, 500, 300}},
    };
    for (const auto& c : cases) {
        FirstPlacementRequest rq = Request(area, c.main, c.at.width, c.at.height, 76, 33);
        rq.others = c.below;
        const FormPlacement out = PlacementAfterMainWindowPut(rq, c.at);
        EXPECT_TRUE(SameRect(out, c.expected)) << c.what << ": " << Text(out);
    }
}

// Where the work area has no room beside the main window (a full-screen-
// sized part), the rules of a kept place hold.
TEST(PlacementAfterMainWindowPut, WithoutRoomBesideTheRulesOfAKeptPlaceHold) {
    const FormPlacement area{0, 0, 800, 600};
    FirstPlacementRequest rq = Request(area, {0, 0, 800, 600}, 300, 200, 76, 33);
    rq.others = {{400, 300, 300, 200}};
    const FormPlacement at{420, 10, 300, 200};  // on the bars and over the other's title bar
    const FormPlacement out = PlacementAfterMainWindowPut(rq, at);
    EXPECT_TRUE(SameRect(out, KeptPlacement(rq, at))) << Text(out);
    EXPECT_FALSE(Overlap(out, TopBand(rq))) << Text(out);
    EXPECT_TRUE(KeepsTitleBarsInSight(out, rq.others, 20)) << Text(out);
    EXPECT_TRUE(OwnTitleBarInSight(out, rq.others, 20)) << Text(out);
}

// Work areas and frames at the ends of the int range: the places stay in the
// area, and no distance between them overflows.
TEST(PlacementAfterMainWindowPut, ExtremeGeometryStaysInTheWorkArea) {
    const FormPlacement area{INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX};
    const FormPlacement main{INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX / 2};
    FirstPlacementRequest rq = Request(area, main, 500, 300, 76, 33);
    rq.others = {{INT_MAX / 2 - 600, INT_MAX / 2 - 400, 600, 400}};
    for (const FormPlacement& at : {FormPlacement{INT_MIN / 2, INT_MIN / 2, 500, 300},
                                    FormPlacement{INT_MAX / 2 - 500, INT_MAX / 2 - 300, 500, 300}}) {
        const FormPlacement put = PlacementAfterMainWindowPut(rq, at);
        EXPECT_TRUE(Inside(put, area)) << Text(put);
        EXPECT_FALSE(Overlap(put, main)) << Text(put);
        const FormPlacement kept = KeptPlacement(rq, at);
        EXPECT_TRUE(Inside(kept, area)) << Text(kept);
    }
}

// A window whose least height does not fit between the main window's bars and
// the work area's edges (the statistics window after Half Screen > Bottom on
// 1024 x 768, or at a scale factor of 2 on 1600 x 1000) goes right below the
// bars at that height and runs past the screen's bottom, its title bar on the
// screen, rather than over the bars, which no click could uncover. One that
// fits there stays inside the work area, and so does one short of the room
// above the main window by a few rows, over the top of its title bar alone
// (a statistics window framed 505 high above a 500 high bottom half).
TEST(PlacementAfterMainWindowPut, AWindowTooTallForTheRoomBelowTheBarsRunsPastTheScreensBottom) {
    const struct {
        const char* what;
        FormPlacement area, main;
        int top_band;
        FormPlacement at;  // where following the main window left it
        int min_height;
        std::vector<FormPlacement> below;
        bool inside;    // expected
        int rows_over;  // of the top band, expected
    } cases[] = {
        {"1024 x 768, bottom half", {0, 0, 1024, 768}, {0, 384, 1024, 384}, 80, {9, 271, 362, 497}, 497,
         {{0, 0, 571, 331}}, false, 0},
        {"2 on 1600 x 1000, bottom half", {0, 0, 800, 500}, {0, 250, 800, 250}, 69, {400, 17, 361, 483}, 483,
         {{0, 0, 560, 317}, {421, 300, 379, 200}}, false, 0},
        {"2 on 1600 x 1000, the whole screen", {0, 0, 800, 500}, {3, 17, 793, 481}, 69, {3, 17, 361, 483}, 470,
         {}, false, 0},
        {"1024 x 768, room below the bars", {0, 0, 1024, 768}, {0, 300, 1024, 468}, 80, {9, 271, 300, 380}, 380,
         {}, true, 0},
        {"1600 x 1000, bottom half, 5 rows short above", {0, 0, 1600, 1000}, {0, 500, 1600, 500}, 95,
         {0, 495, 360, 505}, 505, {{600, 0, 571, 339}}, true, 5},
    };
    for (const auto& c : cases) {
        FirstPlacementRequest rq = Request(c.area, c.main, c.at.width, c.at.height, c.top_band, 30);
        rq.min_width = c.at.width;
        rq.min_height = c.min_height;
        rq.others = c.below;
        for (const bool after_put : {true, false}) {
            const FormPlacement out = after_put ? PlacementAfterMainWindowPut(rq, c.at) : FirstPlacement(rq);
            const std::string what = std::string(c.what) + (after_put ? ", after the put: " : ", first show: ");
            const FormPlacement band = TopBand(rq);
            const int rows_over = Overlap(out, band) ? std::min(out.top + out.height, band.top + band.height) -
                                                           std::max(out.top, band.top)
                                                     : 0;
            EXPECT_EQ(rows_over, c.rows_over) << what << Text(out);
            EXPECT_TRUE(KeepsTitleBarsInSight(out, c.below, 20)) << what << Text(out);
            EXPECT_EQ(Inside(out, c.area), c.inside) << what << Text(out);
            EXPECT_GE(out.height, c.min_height) << what << Text(out);
            if (!c.inside) {
                EXPECT_EQ(out.top, c.main.top + c.top_band) << what << Text(out);
                EXPECT_EQ(out.height, c.min_height) << what << Text(out);
                EXPECT_GE(out.left, c.area.left) << what << Text(out);
                EXPECT_LE(out.left + out.width, c.area.left + c.area.width) << what << Text(out);
            }
        }
    }
}
