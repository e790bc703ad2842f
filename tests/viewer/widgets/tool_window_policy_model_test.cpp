// The tool windows' policy without windows: the stacking order, the frame
// stored places count from in each state of the main window, the way back
// from full screen (how far the windows follow, which are placed anew), the
// order the program's other windows are raised in, the raises that put them
// all in order and when, and what a hide means.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "viewer/widgets/tool_window_policy_model.h"

using tool_windows::AnswerToHide;
using tool_windows::CornerFrame;
using tool_windows::FullScreenTrip;
using tool_windows::MainWindowView;
using tool_windows::NormalMainWindow;
using tool_windows::OtherWindow;
using tool_windows::RaiseOrder;
using tool_windows::StackingOrder;

bool operator==(const FormPlacement& a, const FormPlacement& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
void PrintTo(const FormPlacement& p, std::ostream* os) {
    *os << p.left << "," << p.top << " " << p.width << "x" << p.height;
}

using Order = std::vector<std::size_t>;

TEST(StackingOrder, AWindowThatWentOnTopIsTheHighestAndTheOthersKeepTheirOrder) {
    StackingOrder order(4);
    EXPECT_EQ(order.LowestFirst(), (Order{0, 1, 2, 3})) << "registered order first";
    order.WentOnTop(1);
    order.WentOnTop(0);
    EXPECT_EQ(order.LowestFirst(), (Order{2, 3, 1, 0}));
    order.WentOnTop(0);
    EXPECT_EQ(order.LowestFirst(), (Order{2, 3, 1, 0})) << "already on top";
    order.WentOnTop(9);
    EXPECT_EQ(order.LowestFirst(), (Order{2, 3, 1, 0})) << "a window not known is left alone";

    // Hidden windows keep their rank; shown again without going on top they
    // come back to it.
    const std::vector<bool> visible = {true, true, false, true};
    EXPECT_EQ(order.Shown(visible), (Order{3, 1, 0}));
    EXPECT_EQ(order.Below(1, visible), (Order{3}));
    EXPECT_EQ(order.Below(3, visible), (Order{}));
    EXPECT_EQ(order.Below(0, visible), (Order{3, 1}));
    EXPECT_EQ(order.Below(7, visible), (Order{3, 1, 0})) << "not known: all visible ones";
    EXPECT_EQ(order.Shown({true}), (Order{0})) << "missing entries are not visible";
    EXPECT_EQ(StackingOrder(0).Shown({}), (Order{}));
}

namespace {

MainWindowView View(bool minimised, bool full_screen, bool maximised, const FormPlacement& client,
                    const FrameMargins& margins, std::optional<FormPlacement> library_normal = std::nullopt) {
    MainWindowView view;
    view.minimised = minimised;
    view.full_screen = full_screen;
    view.maximised = maximised;
    view.client = client;
    view.margins = margins;
    view.library_normal_client = library_normal;
    return view;
}

NormalMainWindow Known(std::optional<FormPlacement> client, std::optional<FrameMargins> margins) {
    NormalMainWindow normal;
    normal.client = client;
    normal.margins = margins;
    return normal;
}

// Full screen entered from the maximised state, under a title bar of 20.
NormalMainWindow Maximised(NormalMainWindow normal) {
    normal.maximised_client = FormPlacement{0, 20, 1600, 940};
    normal.maximised_margins = FrameMargins{0, 20, 0, 0};
    return normal;
}

MainWindowView Normal(const FormPlacement& client) { return View(false, false, false, client, {1, 20, 1, 5}); }
MainWindowView FullScreen() { return View(false, true, false, {0, 0, 1600, 1000}, {}); }

}  // namespace

// Where stored offsets count from: always the main window's normal frame,
// read from what is known in each state.
TEST(CornerFrame, EachStateOfTheMainWindowGivesItsNormalFrame) {
    const FormPlacement client{100, 60, 500, 400};
    const FrameMargins openbox{1, 20, 1, 5};
    const FormPlacement normal_frame{99, 40, 502, 425};
    const FormPlacement screen{0, 0, 1600, 1000};
    struct Case {
        const char* name;
        MainWindowView main;
        NormalMainWindow normal;
        FormPlacement expected;
    };
    const Case cases[] = {
        {"normal: its frame as it reads", View(false, false, false, client, openbox), {}, normal_frame},
        {"minimised: its client area with the normal margins (it has none now)",
         View(true, false, false, client, {}), Known(std::nullopt, openbox), normal_frame},
        {"minimised, the margins never seen: as it reads", View(true, false, false, client, {}), {},
         FrameAround(client, {})},
        {"full screen: the normal client area and margins", View(false, true, false, screen, {}),
         Known(client, openbox), normal_frame},
        {"full screen before a normal client area was seen: the library's",
         View(false, true, false, screen, openbox, client), {}, normal_frame},
        {"full screen and minimised: still the normal frame", View(true, true, false, screen, {}),
         Known(client, openbox), normal_frame},
        {"full screen knowing nothing: the screen", View(false, true, false, screen, {}), {}, screen},
        {"maximised and minimised: as it reads", View(true, false, true, client, openbox),
         Known(std::nullopt, FrameMargins{9, 9, 9, 9}), normal_frame},
        {"full screen from maximised: the maximised frame it goes back to",
         View(false, true, true, screen, {}), Maximised(Known(client, openbox)), FormPlacement{0, 0, 1600, 960}},
    };
    for (const Case& c : cases) EXPECT_EQ(CornerFrame(c.main, c.normal), c.expected) << c.name;
}

TEST(FullScreenTrip, TheWayBackFollowsTheCornersRealMoveNotTheNotices) {
    FullScreenTrip trip;
    const NormalMainWindow normal = Known(FormPlacement{100, 60, 500, 400}, FrameMargins{1, 20, 1, 5});
    // Normal: each notice is followed as it is.
    auto follow = trip.Moved(3, -2, Normal({103, 58, 500, 400}), normal);
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->dx, 3);
    EXPECT_EQ(follow->dy, -2);
    EXPECT_FALSE(follow->back);

    // Full screen: nothing follows, whatever the notices say.
    EXPECT_FALSE(trip.Moved(1000, 600, FullScreen(), normal));
    EXPECT_FALSE(trip.Moved(7, 7, FullScreen(), normal));
    // Back 20, 15 further on than the normal client area's corner (a move
    // of its own without a notice): that, not the notices' sum.
    follow = trip.Moved(-1000, -600, Normal({120, 75, 500, 400}), normal);
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->dx, 20);
    EXPECT_EQ(follow->dy, 15);
    EXPECT_TRUE(follow->back);
    // Once back, notices again.
    follow = trip.Moved(5, 5, Normal({125, 80, 500, 400}), normal);
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->dx, 5);
    EXPECT_FALSE(follow->back);

    // Before a normal client area was noted the library's serves; without
    // either, the client area at the first full-screen notice.
    FullScreenTrip fresh;
    MainWindowView away = FullScreen();
    away.library_normal_client = FormPlacement{10, 10, 300, 200};
    EXPECT_FALSE(fresh.Moved(0, 0, away, {}));
    follow = fresh.Moved(0, 0, Normal({10, 10, 300, 200}), {});
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->dx, 0);
    EXPECT_EQ(follow->dy, 0);
    EXPECT_TRUE(follow->back);

    // Entered from the maximised state and back to it: the windows stay.
    FullScreenTrip maximised;
    MainWindowView back = Normal({0, 20, 1600, 940});
    back.maximised = true;
    EXPECT_FALSE(maximised.Moved(0, -20, FullScreen(), Maximised(normal)));
    follow = maximised.Moved(0, 20, back, Maximised(normal));
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->dx, 0);
    EXPECT_EQ(follow->dy, 0);
}

// Back from full screen only the windows opened or moved meanwhile are
// placed anew: a crowded screen's first places may cover a title bar, and
// the rules, run again on every way back, moved such a window each time.
TEST(FullScreenTrip, TheWayBackRestoresTheWindowsThatStoodAndPlacesTheOthersAnew) {
    FullScreenTrip trip;
    const FormPlacement a{10, 10, 200, 100}, b{50, 90, 200, 100}, c{400, 10, 200, 100};
    trip.Entered({a, b, std::nullopt, c});
    const FormPlacement b_moved{50, 74, 200, 100}, c_resized{400, 10, 180, 100};
    const std::vector<std::optional<FormPlacement>> now = {a, b_moved, FormPlacement{0, 0, 50, 50}, c_resized,
                                                           FormPlacement{1, 1, 1, 1}};
    EXPECT_EQ(trip.PlaceAnew(now), (std::vector<bool>{false, true, true, true, true}))
        << "a stood; b moved; the third and the fifth were opened meanwhile; c changed size";
    EXPECT_EQ(trip.PlaceAnew({std::nullopt, b}), (std::vector<bool>{false, false})) << "a hidden window is not placed";
    EXPECT_EQ(FullScreenTrip().PlaceAnew({a}), (std::vector<bool>{true})) << "full screen never noted: all anew";
}

TEST(RaiseOrder, BoxesNobodyWaitsForFirstThenTheModalOnesTheActiveModalWindowLast) {
    struct Case {
        const char* name;
        std::vector<OtherWindow> windows;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"the active modal window first in the list", {{true, true}, {false, false}, {true, false}}, {1, 2, 0}},
        {"not modal ones keep their order", {{false, false}, {true, true}, {false, false}}, {0, 2, 1}},
        {"modal ones keep their order", {{true, false}, {true, false}}, {0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(RaiseOrder(c.windows), c.expected) << c.name;
}

// The main window minimised: the program iconifies only the modal windows it
// does not know iconified yet; boxes nobody waits for and the progress window
// go with their owner by the window manager's rules.
TEST(TakenAlong, TheModalWindowsNotYetIconified) {
    struct Case {
        const char* name;
        std::vector<OtherWindow> windows;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"left on screen: the active modal window and one below it",
         {{.modal = false}, {.modal = true, .active_modal = true}, {.modal = true}},
         {1, 2}},
        {"the window manager took one along already",
         {{.modal = true, .active_modal = true, .minimised = true}, {.modal = true}},
         {1}},
        {"boxes nobody waits for", {{.modal = false}, {.modal = false, .minimised = true}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tool_windows::TakenAlong(c.windows), c.expected) << c.name;
}

// Back from a minimise: the modal window the program waits for gets the
// keyboard, else the window that had it then (the progress window of an
// operation still running); else the window manager's choice stands.
TEST(KeyboardBack, TheActiveModalWindowElseTheOneThatHadIt) {
    struct Case {
        const char* name;
        std::vector<OtherWindow> windows;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"nobody had it", {{.modal = false}, {.modal = true}}, std::nullopt},
        {"the progress window had it", {{.modal = false}, {.modal = false, .had_keyboard = true}}, 1},
        {"a modal window opened over it since",
         {{.modal = false, .had_keyboard = true}, {.modal = true, .active_modal = true}},
         1},
    };
    for (const Case& c : cases) EXPECT_EQ(tool_windows::KeyboardBack(c.windows), c.expected) << c.name;
}

TEST(AnswerToHide, OnlyTheProgramsOwnHideClosesAWindowAndAFrameGoneKeepsNoPlace) {
    struct Case {
        const char* name;
        bool hiding_along, spontaneous, still_visible;
        bool untick, keep_place;
    };
    const Case cases[] = {
        {"closed by the program or the user", false, false, false, true, true},
        {"minimised by the window system: still open", false, true, true, false, true},
        {"the window system's word after the program's hide: its frame is gone", false, true, false, false, false},
        {"hidden with the main window's minimise: kept in one write, still open", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        const tool_windows::HideAnswer a = AnswerToHide(c.hiding_along, c.spontaneous, c.still_visible);
        EXPECT_EQ(a.untick, c.untick) << c.name;
        EXPECT_EQ(a.keep_place, c.keep_place) << c.name;
    }
}

// The family put in order over what the window manager tells: the fewest
// raises that do it (each may take the keyboard), and the keyboard given back
// when a window other than its own was raised. The cases are what the window
// managers were seen doing to the family: the main window 0, the tool windows
// 1..3 in their order, then a modal window 4.
TEST(PlanRestack, TheFewestRaisesPutTheFamilyInOrderAndTheKeyboardGoesBack) {
    using Places = std::vector<std::optional<std::size_t>>;
    constexpr std::optional<std::size_t> kNone;
    struct Case {
        const char* name;
        Places stacked;
        std::optional<std::size_t> keyboard;
        Order raise;
        bool keyboard_back;
    };
    const Case cases[] = {
        {"full screen reached, the order kept", {3, 4, 6, 7, 9}, 0, {}, false},
        {"a click raised the window the policy has on top: nothing", {0, 2, 3, 4, 5}, 3, {}, false},
        {"back from another program, the family reversed", {9, 8, 7, 6, 5}, 0, {1, 2, 3, 4}, true},
        {"the modal window dropped under the tool windows, and has the keyboard", {0, 2, 3, 4, 1}, 4, {4}, false},
        {"the modal window dropped; the main window has the keyboard", {0, 2, 3, 4, 1}, 0, {4}, true},
        {"full screen left, the main window stacked over the two lowest", {2, 0, 1, 3, 4}, 3, {1, 2, 3, 4}, true},
        {"the lowest tool window went on top: all above it follow", {0, 5, 1, 2, 3}, 0, {2, 3, 4}, true},
        {"a window not mapped yet is left to go on top", {0, kNone, 2, 3, 4}, 0, {}, false},
        {"nothing known (no window manager that tells)", {kNone, kNone, kNone, kNone, kNone}, 0, {}, false},
        {"the one raised has the keyboard", {0, 1, 2, 4, 3}, 4, {4}, false},
        {"another program has the keyboard", {0, 1, 2, 4, 3}, kNone, {4}, true},
        {"no family", {}, kNone, {}, false},
    };
    for (const Case& c : cases) {
        const tool_windows::Restack plan = tool_windows::PlanRestack(c.stacked, c.keyboard);
        EXPECT_EQ(plan.raise, c.raise) << c.name;
        EXPECT_EQ(plan.keyboard_back, c.keyboard_back) << c.name;
        // Played on the stacking (a raise goes on top), the known windows then
        // stand in the family's order.
        std::vector<std::size_t> stacking;
        for (std::size_t place = 0; place < 10; ++place)
            for (std::size_t w = 0; w < c.stacked.size(); ++w)
                if (c.stacked[w] == place) stacking.push_back(w);
        for (const std::size_t w : plan.raise) {
            std::erase(stacking, w);
            stacking.push_back(w);
        }
        EXPECT_TRUE(std::is_sorted(stacking.begin(), stacking.end())) << c.name;
    }
}

TEST(MayRestack, OnlyWhileTheProgramIsActiveAndTheMainWindowShown) {
    EXPECT_TRUE(tool_windows::MayRestack(true, Normal({0, 0, 10, 10})));
    EXPECT_TRUE(tool_windows::MayRestack(true, FullScreen()));
    EXPECT_FALSE(tool_windows::MayRestack(false, FullScreen())) << "it would come over the other program";
    MainWindowView minimised = FullScreen();
    minimised.minimised = true;
    EXPECT_FALSE(tool_windows::MayRestack(true, minimised));
}

TEST(KeyboardAtRestore, OnlyWhenNoWindowAtAllIsActive) {
    EXPECT_TRUE(tool_windows::KeyboardAtRestore(false, false)) << "restored by mapping, nothing active";
    EXPECT_FALSE(tool_windows::KeyboardAtRestore(false, true)) << "another program's window keeps it";
    EXPECT_FALSE(tool_windows::KeyboardAtRestore(true, false)) << "active: given with the restack, after the raises";
}

// After raises that gave the keyboard back to tool window 2 (0 and 1 were
// raised): the window manager's answers put nothing on top; the user's
// choice does.
TEST(KeyboardReturn, TheWindowManagersAnswersToTheRaisesPutNoWindowOnTop) {
    struct Case {
        const char* name;
        std::optional<std::size_t> to;
        std::vector<std::size_t> activations;
        std::vector<bool> on_top;
    };
    const Case cases[] = {
        {"a raised window got it, then the one given it back", 2, {0, 2, 0}, {false, false, true}},
        {"the one given it back at once, then a raised one late, then clicked", 2, {2, 1, 1}, {false, false, true}},
        {"each raised window answers once", 2, {0, 1, 0}, {false, false, true}},
        {"another window chosen meanwhile", 2, {3, 0}, {true, true}},
        {"given back to the main window: raised ones until the user chooses", std::nullopt, {1, 0, 3, 1},
         {false, false, true, true}},
    };
    for (const Case& c : cases) {
        tool_windows::KeyboardReturn back;
        EXPECT_TRUE(back.GoesOnTop(1)) << c.name << ": nothing given back yet";
        back.GivenBack({0, 1}, c.to);
        for (std::size_t i = 0; i < c.activations.size(); ++i)
            EXPECT_EQ(back.GoesOnTop(c.activations[i]), c.on_top[i]) << c.name << ", activation " << i;
    }
    tool_windows::KeyboardReturn answered;
    answered.GivenBack({0, 1}, 2);
    answered.RaisesAnswered();
    EXPECT_FALSE(answered.GoesOnTop(2)) << "the keyboard back where it was given";
    EXPECT_TRUE(answered.GoesOnTop(0)) << "after the window manager's word, a raised window is the user's choice";
    tool_windows::KeyboardReturn ended;
    ended.GivenBack({0, 1}, 2);
    ended.Ended();
    EXPECT_TRUE(ended.GoesOnTop(0)) << "the main window had it again, or the user pressed a key or button";
}

// When raises left the family out of order, the windows are put below one
// another from the top down. Played both as the request says (directly below
// the sibling) and as a window manager that reads it as a plain lower (to just
// over the main window), the known windows end in the family's order.
TEST(PlanBelowChain, PutsTheFamilyInOrderWhetherTheSiblingIsHonouredOrTheWindowIsLowered) {
    using Places = std::vector<std::optional<std::size_t>>;
    constexpr std::optional<std::size_t> kNone;
    struct Case {
        const char* name;
        Places stacked;
        std::vector<tool_windows::PutBelow> chain;
    };
    const Case cases[] = {
        {"in order: nothing", {0, 1, 2, 3}, {}},
        {"the others reversed under the one raised", {0, 3, 2, 1, 4}, {{3, 4}, {2, 3}, {1, 2}}},
        {"two swapped under the top", {0, 2, 1, 3}, {{2, 3}, {1, 2}}},
        {"the top one in order, the lowest out", {0, 3, 1, 2, 4}, {{3, 4}, {2, 3}, {1, 2}}},
        {"a window not mapped is left out", {0, 2, kNone, 1, 3}, {{3, 4}, {1, 3}}},
        {"the main window and one more", {1, 0}, {}},
        {"no family", {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<tool_windows::PutBelow> chain = tool_windows::PlanBelowChain(c.stacked);
        EXPECT_EQ(chain, c.chain) << c.name;
        for (const bool honoured : {true, false}) {
            std::vector<std::size_t> stacking;  // the known windows, bottom first
            for (std::size_t place = 0; place < 10; ++place)
                for (std::size_t w = 0; w < c.stacked.size(); ++w)
                    if (c.stacked[w] == place) stacking.push_back(w);
            if (stacking.size() < 3) continue;
            // The main window stays under its windows whatever the requests.
            std::erase(stacking, 0);
            stacking.insert(stacking.begin(), 0);
            for (const tool_windows::PutBelow& put : chain) {
                std::erase(stacking, put.window);
                const auto at = honoured ? std::find(stacking.begin(), stacking.end(), put.below)
                                         : stacking.begin() + 1;
                stacking.insert(at, put.window);
            }
            EXPECT_TRUE(std::is_sorted(stacking.begin(), stacking.end())) << c.name << (honoured ? "" : ", lowered");
        }
    }
}

TEST(RaisesDone, WhenTheWindowRaisedLastIsTheFamilysHighest) {
    constexpr std::optional<std::size_t> kNone;
    EXPECT_TRUE(tool_windows::RaisesDone({0, 1, 5, 3}, 2));
    EXPECT_FALSE(tool_windows::RaisesDone({0, 6, 5, 3}, 2));  // an earlier raise is not done yet
    EXPECT_TRUE(tool_windows::RaisesDone({0, 1, kNone, 3}, 2));  // gone from the stacking: nothing to wait for
    EXPECT_TRUE(tool_windows::RaisesDone({0, 1}, 5));
}

// The family put in order as a whole: the raises, the check of them at the
// window manager's next word (wait while they are not done, the below chain
// once when they were done and left the family out of order) and who gets the
// keyboard. The main window 0, the tool windows 1..3, a modal window 4.
TEST(PlanFamily, TheRaisesTheirCheckAndTheKeyboard) {
    using tool_windows::FamilyNow;
    using tool_windows::KeyboardTo;
    using Places = std::vector<std::optional<std::size_t>>;
    constexpr std::optional<std::size_t> kNone;
    struct Case {
        const char* name;
        FamilyNow now;
        bool wait_again;
        Order raise;
        bool below;  // a below chain
        std::optional<std::size_t> check;
        KeyboardTo keyboard;
    };
    const auto now = [](Places stacked, std::optional<std::size_t> keyboard, std::optional<std::size_t> checking = {},
                        std::optional<std::size_t> awaited = {}, bool elsewhere = false) {
        return FamilyNow{.stacked = std::move(stacked), .tools = 3, .keyboard = keyboard,
                         .keyboard_elsewhere = elsewhere, .checking = checking, .awaited = awaited};
    };
    const Case cases[] = {
        {"in order: nothing", now({0, 1, 2, 3, 4}, 0), false, {}, false, kNone, KeyboardTo::nobody},
        {"the main window over the lowest: raised, checked, the keyboard back", now({1, 0, 2, 3, 4}, 0), false,
         {1, 2, 3, 4}, false, 4, KeyboardTo::had},
        {"the raises not seen yet: wait, ask nothing", now({1, 0, 2, 4, 3}, 0, 4), true, {}, false, 4,
         KeyboardTo::nobody},
        {"done and still reversed (kwin): the below chain, no raise", now({0, 4, 3, 2, 1}, 0, 1), false, {}, true,
         kNone, KeyboardTo::nobody},
        {"done and in order", now({0, 1, 2, 3, 4}, 0, 4), false, {}, false, kNone, KeyboardTo::nobody},
        {"the one checked is gone", now({0, 3, 2, 1}, 0, 9), false, {}, true, kNone, KeyboardTo::nobody},
        {"after a restore the awaited window gets it", now({0, 1, 2, 3, 4}, 0, kNone, 4), false, {}, false, kNone,
         KeyboardTo::awaited},
        {"a box of the program had it", now({1, 0, 2, 3, 4}, kNone, kNone, kNone, true), false, {1, 2, 3, 4}, false,
         4, KeyboardTo::had},
        {"another program has it", now({1, 0, 2, 3, 4}, kNone), false, {1, 2, 3, 4}, false, 4, KeyboardTo::nobody},
        {"the one raised has it", now({0, 1, 2, 4, 3}, 4), false, {4}, false, 4, KeyboardTo::nobody},
    };
    for (const Case& c : cases) {
        const tool_windows::FamilyPlan plan = tool_windows::PlanFamily(c.now);
        EXPECT_EQ(plan.wait_again, c.wait_again) << c.name;
        EXPECT_EQ(plan.raise, c.raise) << c.name;
        EXPECT_EQ(!plan.below.empty(), c.below) << c.name;
        EXPECT_EQ(plan.check, c.check) << c.name;
        EXPECT_EQ(plan.keyboard, c.keyboard) << c.name;
        EXPECT_EQ(plan.raises_answered, c.now.checking && !c.wait_again) << c.name;
        EXPECT_TRUE(std::find(plan.raise.begin(), plan.raise.end(), 0u) == plan.raise.end()) << c.name;
    }
}

// Shown again as the family is put in order: only after a restore, and only
// what went away with the main window; a box the user minimised stays so.
TEST(ShowAgain, WhatWentAwayWithTheMainWindowAndOnlyAfterItsRestore) {
    const std::vector<OtherWindow> windows = {
        {.modal = true, .minimised = true},                         // taken along
        {.minimised = true},                                        // a box, with its owner
        {.minimised = true, .minimised_before = true},              // the user's
        {.modal = true, .active_modal = true},                      // on screen
        {.modal = true, .minimised = true, .minimised_before = true},  // heard before its owner's minimise
        {.minimised = true, .had_keyboard = true, .minimised_before = true},  // the progress window, likewise
    };
    EXPECT_EQ(tool_windows::ShowAgain(windows, true), (Order{0, 1, 4, 5}));
    EXPECT_TRUE(tool_windows::ShowAgain(windows, false).empty()) << "no focus change brings a box back";
    EXPECT_TRUE(tool_windows::ShowAgain({}, true).empty());
}

namespace {

// The start layout of six tool windows under a window manager with 22 px
// title bars, 1600 x 1000, in their stacking order (the lowest first), the
// main window's frame and bars: as the program opened them.
struct Layout {
    FormPlacement main;
    std::vector<FormPlacement> tools;
};
constexpr int kTitle = 22, kTopBand = 78, kBottomBand = 32;
const FormPlacement kArea{0, 0, 1600, 1000};
const Layout kStart{{431, 135, 890, 809},
                    {{0, 216, 571, 331},      // levers
                     {807, 216, 793, 399},    // profiler
                     {9, 547, 422, 270},      // ROI list
                     {355, 216, 452, 693},    // meta information
                     {1024, 663, 576, 246},   // log console
                     {691, 615, 717, 224}}};  // remote controller

FirstPlacementRequest RequestOver(const FormPlacement& main, const std::vector<FormPlacement>& below,
                                  const FormPlacement& at) {
    FirstPlacementRequest rq;
    rq.main_frame = main;
    rq.width = at.width;
    rq.height = at.height;
    rq.work_area = kArea;
    rq.others = below;
    rq.cascade_step = kTitle;
    rq.main_top_band = kTopBand;
    rq.main_bottom_band = kBottomBand;
    return rq;
}

// What the policy does when the main window's frame goes from one place to
// another: every window follows its corner, kept in the work area; then,
// the lowest first, a window the follow left on the bars or over a title
// bar is put back by the rules of a kept place.
Layout Follow(const Layout& from, const FormPlacement& to) {
    const int dx = (to.left + to.width) - (from.main.left + from.main.width);
    const int dy = (to.top + to.height) - (from.main.top + from.main.height);
    Layout out{to, {}};
    for (const FormPlacement& t : from.tools)
        out.tools.push_back(KeepInWorkArea({t.left + dx, t.top + dy, t.width, t.height}, kArea));
    const auto rules_at = [](const FormPlacement& main, const std::vector<FormPlacement>& tools, std::size_t i) {
        const FormPlacement bars{main.left, main.top, main.width, kTopBand};
        const FormPlacement& at = tools[i];
        const std::vector<FormPlacement> below(tools.begin(), tools.begin() + static_cast<std::ptrdiff_t>(i));
        return tool_windows::PlaceRules{
            .on_bars = at.left < bars.left + bars.width && bars.left < at.left + at.width &&
                       at.top < bars.top + bars.height && bars.top < at.top + at.height,
            .title_bars_in_sight = KeepsTitleBarsInSight(at, below, kTitle) && OwnTitleBarInSight(at, below, kTitle)};
    };
    for (std::size_t i = 0; i < out.tools.size(); ++i) {
        const std::vector<FormPlacement> below(out.tools.begin(), out.tools.begin() + static_cast<std::ptrdiff_t>(i));
        FormPlacement& at = out.tools[i];
        if (tool_windows::PutBackAfterFollow(rules_at(from.main, from.tools, i), rules_at(to, out.tools, i)))
            at = KeptPlacement(RequestOver(to, below, at), at);
    }
    return out;
}

}  // namespace

// The main window maximised, restored, and put into screen halves and
// quarters, one after another from the start layout: after each follow every
// tool window's title bar keeps a third and 100 px in sight, every window is
// off the main window's bars and on the screen.
TEST(PutBackAfterFollow, AMaximiseRestoreAndScreenPartsKeepEveryTitleBarAndTheBarsFree) {
    const struct {
        const char* what;
        FormPlacement main;
    } moves[] = {{"maximised", {0, 0, 1600, 1000}},     {"restored", kStart.main},
                 {"half left", {0, 0, 800, 1000}},      {"half bottom", {0, 500, 1600, 500}},
                 {"quarter bottom right", {800, 500, 800, 500}}, {"maximised again", {0, 0, 1600, 1000}}};
    Layout now = kStart;
    for (const auto& m : moves) {
        now = Follow(now, m.main);
        for (std::size_t i = 0; i < now.tools.size(); ++i) {
            const FormPlacement& t = now.tools[i];
            const std::vector<FormPlacement> above(now.tools.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                   now.tools.end());
            EXPECT_GE(TitleBarInSight(t, kTitle, above), TitleBarToKeep(t.width)) << m.what << ": window " << i;
            EXPECT_TRUE(KeepInWorkArea(t, kArea) == t) << m.what << ": window " << i;
            const std::vector<FormPlacement> below(now.tools.begin(), now.tools.begin() + static_cast<std::ptrdiff_t>(i));
            EXPECT_TRUE(KeepsPlaceRules(RequestOver(now.main, below, t), t)) << m.what << ": window " << i;
        }
    }
}

// Only a rule the follow broke moves a window: a place the user gave that
// breaks one stays.
TEST(PutBackAfterFollow, OnlyARuleTheFollowBrokeMovesAWindow) {
    using tool_windows::PlaceRules;
    using tool_windows::PutBackAfterFollow;
    const PlaceRules kept{.on_bars = false, .title_bars_in_sight = true};
    const PlaceRules on_bars{.on_bars = true, .title_bars_in_sight = true};
    const PlaceRules title_hidden{.on_bars = false, .title_bars_in_sight = false};
    EXPECT_FALSE(PutBackAfterFollow(kept, kept));
    EXPECT_TRUE(PutBackAfterFollow(kept, on_bars));
    EXPECT_TRUE(PutBackAfterFollow(kept, title_hidden));
    EXPECT_FALSE(PutBackAfterFollow(on_bars, on_bars));
    EXPECT_FALSE(PutBackAfterFollow(title_hidden, title_hidden));
    EXPECT_TRUE(PutBackAfterFollow(on_bars, title_hidden));
}

// kwin: activating or raising any window of the family raises the main window
// first and stacks its other windows over it in reverse; a request to stack a
// window directly below a sibling it honours. It acts in steps the program
// hears of one by one: a dialog is mapped on top, then activated (the family
// reversed); closed, the main window is activated. The plans at the window
// manager's words put the family back in order, and nothing is asked once it is.
TEST(PlanFamily, UnderAWindowManagerThatReversesTheFamilyAtEachRaiseTheWordsPutItInOrder) {
    using tool_windows::FamilyNow;
    using tool_windows::FamilyPlan;
    // The stacking, the bottom first: the family's places; 0 is the main window.
    struct Kwin {
        std::vector<std::size_t> stacking;
        int words = 0;  // told to clients, one per change
        void Raise(std::size_t w) {
            std::erase(stacking, w);
            std::reverse(stacking.begin() + 1, stacking.end());
            stacking.push_back(w);
            ++words;
        }
        void Below(std::size_t w, std::size_t sibling) {
            std::erase(stacking, w);
            stacking.insert(std::find(stacking.begin(), stacking.end(), sibling), w);
            ++words;
        }
        std::vector<std::optional<std::size_t>> Stacked(std::size_t family) const {
            std::vector<std::optional<std::size_t>> at(family);
            for (std::size_t i = 0; i < stacking.size(); ++i) at[stacking[i]] = i;
            return at;
        }
    };
    // The policy's side: the plan at the event, then at each word looked at;
    // the window manager acts again (then) once the first word was looked at.
    const auto settle = [](Kwin& wm, std::size_t family, std::size_t keyboard, const std::function<void()>& then) {
        tool_windows::StackingWatch watch;
        watch.Await();
        std::optional<std::size_t> checking;
        int asked = 0;
        bool then_pending = static_cast<bool>(then);
        for (bool word = false;; word = true) {
            if (word) {
                if (wm.words == 0 || !watch.Heard()) break;
                --wm.words;
            }
            FamilyNow now;
            now.stacked = wm.Stacked(family);
            now.tools = family - 2;
            now.keyboard = keyboard;
            if (word) now.checking = checking;
            checking.reset();
            const FamilyPlan plan = tool_windows::PlanFamily(now);
            if (plan.wait_again) {
                checking = now.checking;
                watch.AwaitOne();
                continue;
            }
            for (const tool_windows::PutBelow& put : plan.below) wm.Below(put.window, put.below);
            for (const std::size_t w : plan.raise) wm.Raise(w);
            asked += static_cast<int>(plan.below.size() + plan.raise.size());
            if (plan.check) {
                checking = plan.check;
                watch.AwaitOne();
            }
            if (word && std::exchange(then_pending, false)) then();
        }
        return asked;
    };
    // The main window, tool windows 1 to 5, a dialog 6.
    Kwin wm{{0, 1, 2, 3, 4, 5, 6}, 1};  // the dialog mapped on top
    settle(wm, 7, 6, [&] { wm.Raise(6); });
    EXPECT_EQ(wm.stacking, (Order{0, 1, 2, 3, 4, 5, 6})) << "while the dialog is open";
    EXPECT_EQ(settle(wm, 7, 6, {}), 0) << "in order: nothing asked";

    std::erase(wm.stacking, 6);  // closed: unmapped, then the main window activated
    ++wm.words;
    settle(wm, 6, 0, [&] { wm.Raise(0); });
    EXPECT_EQ(wm.stacking, (Order{0, 1, 2, 3, 4, 5})) << "after it closed";
}

// A modal window's close gives the keyboard back to the window that had it
// when it opened; nested ones in turn; a window gone since gets nothing; a
// close without the keyboard (the user is in another program) moves nothing.
TEST(ModalKeyboard, TheKeyboardGoesBackToTheWindowThatHadItAtTheOpening) {
    const int main_window = 0, meta = 0, editor = 0, box = 0, file_dialog = 0;
    tool_windows::ModalKeyboard keyboard;
    keyboard.Opened(&editor, &meta);  // a double click in the meta information window
    keyboard.Opened(&box, &editor);   // the editor's question
    EXPECT_EQ(keyboard.Closed(&box, true), &editor);
    EXPECT_EQ(keyboard.Closed(&editor, true), &meta);
    EXPECT_EQ(keyboard.Closed(&editor, true), nullptr) << "closed once";

    keyboard.Opened(&file_dialog, &main_window);
    EXPECT_EQ(keyboard.Closed(&file_dialog, false), nullptr) << "closed while another program has the keyboard";

    // The editor closed under its box: the box goes back where the editor would.
    keyboard.Opened(&editor, &meta);
    keyboard.Opened(&box, &editor);
    EXPECT_EQ(keyboard.Closed(&editor, false), nullptr);
    EXPECT_EQ(keyboard.Closed(&box, true), &meta);

    // The meta information window hidden while the editor is open.
    keyboard.Opened(&editor, &meta);
    keyboard.Gone(&meta);
    EXPECT_EQ(keyboard.Closed(&editor, true), nullptr);
    EXPECT_EQ(keyboard.Closed(&main_window, true), nullptr) << "never opened";
}

// marco gives the keyboard to the topmost tool window when a modal window
// closes, before the policy's give back arrives: that one activation puts no
// window on top; once the keyboard is back, or after that one, activations
// are the user's.
TEST(KeyboardReturn, AfterAModalWindowClosedTheWindowManagersOneActivationIsItsAnswer) {
    tool_windows::KeyboardReturn toward_main;
    toward_main.GivenBackAfterClose(std::nullopt);
    EXPECT_FALSE(toward_main.GoesOnTop(3)) << "marco's choice";
    EXPECT_TRUE(toward_main.GoesOnTop(2)) << "the user's";

    tool_windows::KeyboardReturn arrived;
    arrived.GivenBackAfterClose(std::nullopt);
    arrived.Arrived();
    EXPECT_TRUE(arrived.GoesOnTop(3)) << "after the keyboard is back: the user's";

    tool_windows::KeyboardReturn toward_meta;
    toward_meta.GivenBackAfterClose(1);
    EXPECT_FALSE(toward_meta.GoesOnTop(1)) << "the window it goes back to";
    EXPECT_TRUE(toward_meta.GoesOnTop(3)) << "it is back: the user's";
}
