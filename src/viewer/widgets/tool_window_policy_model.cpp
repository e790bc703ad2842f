/*
 * Works on plain values alone: windows are indices, frames are rectangles, and the answers are
 * lists, offsets and flags for the caller to carry out. The lists of stacking positions run in the
 * wanted order from the bottom up, with the main window at index 0 and an empty entry for a window
 * whose position is unknown. PlanFamily joins the stacking steps: it checks earlier raises with
 * RaisesDone, finds what is out of order with PlanRestack and falls back on PlanBelowChain.
 * StackingOrder, FullScreenTrip, KeyboardReturn and ModalKeyboard carry state from one event to
 * the next, so their calls must follow the order of the events.
 */
#include "viewer/widgets/tool_window_policy_model.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tool_windows {

namespace {

bool Visible(const std::vector<bool>& visible, std::size_t window) {
    // An index past the end counts as not visible, so a short list is harmless.
    return window < visible.size() && visible[window];
}

bool SameFrame(const FormPlacement& a, const FormPlacement& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// The main window's normal client area: as last seen normal, else the
// library's, when either is known.
std::optional<FormPlacement> NormalClient(const MainWindowView& main, const NormalMainWindow& normal) {
    return normal.client ? normal.client : main.library_normal_client;
}

// The client area leaving full screen gives back, when either is known.
std::optional<FormPlacement> ClientBeforeFullScreen(const MainWindowView& main, const NormalMainWindow& normal) {
    // A window maximised before full screen goes back to its maximised area, so that one comes
    // before the normal area.
    return normal.maximised_client ? normal.maximised_client : NormalClient(main, normal);
}

}  // namespace

StackingOrder::StackingOrder(std::size_t count) : order_(count) {
    std::iota(order_.begin(), order_.end(), std::size_t{0});
}

// The others keep their relative order: with 0 1 2 3, window 1 going on top gives 0 2 3 1. An
// unknown index changes nothing.
void StackingOrder::WentOnTop(std::size_t window) {
    const auto at = std::find(order_.begin(), order_.end(), window);
    if (at != order_.end()) std::rotate(at, at + 1, order_.end());
}

std::vector<std::size_t> StackingOrder::Shown(const std::vector<bool>& visible) const {
    std::vector<std::size_t> shown;
    for (const std::size_t w : order_)
        if (Visible(visible, w)) shown.push_back(w);
    return shown;
}

// The window itself need not be visible: its place in the order is kept while it is hidden.
std::vector<std::size_t> StackingOrder::Below(std::size_t window, const std::vector<bool>& visible) const {
    std::vector<std::size_t> below;
    for (const std::size_t w : order_) {
        if (w == window) break;
        if (Visible(visible, w)) below.push_back(w);
    }
    return below;
}

FormPlacement CornerFrame(const MainWindowView& main, const NormalMainWindow& normal) {
    // Minimised from the normal state, the margins noted earlier replace the ones read now;
    // maximised or full screen states are left to the branches below.
    if (main.minimised && !main.full_screen && !main.maximised && normal.margins)
        return FrameAround(main.client, *normal.margins);
    if (!main.full_screen) return FrameAround(main.client, main.margins);
    if (normal.maximised_client) return FrameAround(*normal.maximised_client, normal.maximised_margins);
    const std::optional<FormPlacement> client = NormalClient(main, normal);
    if (!client) return FrameAround(main.client, main.margins);
    return FrameAround(*client, normal.margins ? *normal.margins : main.margins);
}

// While full screen, nothing follows. The first move after it ignores dx and dy and measures how
// far the client's bottom right corner ended from where it stood before: a right edge once at 900
// and now at 1000 gives 100 across.
std::optional<FullScreenTrip::Follow> FullScreenTrip::Moved(int dx, int dy, const MainWindowView& main,
                                                            const NormalMainWindow& normal) {
    if (main.full_screen) {
        // Only the first call of a trip notes the corner; later moves within full screen must not
        // overwrite it.
        if (!away_) {
            const std::optional<FormPlacement> from = ClientBeforeFullScreen(main, normal);
            const FormPlacement at = from ? *from : main.client;
            away_right_ = at.left + at.width;
            away_bottom_ = at.top + at.height;
        }
        away_ = true;
        return std::nullopt;
    }
    if (!std::exchange(away_, false)) return Follow{dx, dy, false};
    return Follow{main.client.left + main.client.width - away_right_, main.client.top + main.client.height - away_bottom_,
                  true};
}

void FullScreenTrip::Entered(std::vector<std::optional<FormPlacement>> frames) { entered_ = std::move(frames); }

// Both lists must use the same indices. A window not shown now is never placed anew; one that was
// absent at entry, or whose frame differs in position or size, is.
std::vector<bool> FullScreenTrip::PlaceAnew(const std::vector<std::optional<FormPlacement>>& now) const {
    std::vector<bool> anew(now.size(), false);
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!now[i]) continue;
        const bool stood = i < entered_.size() && entered_[i] && SameFrame(*entered_[i], *now[i]);
        anew[i] = !stood;
    }
    return anew;
}

// One pass for each rank keeps the given order within a rank: an active modal, a plain window and
// a modal come out as 1, 2, 0.
std::vector<std::size_t> RaiseOrder(const std::vector<OtherWindow>& windows) {
    const auto rank = [&](std::size_t i) { return windows[i].active_modal ? 2 : windows[i].modal ? 1 : 0; };
    std::vector<std::size_t> order;
    order.reserve(windows.size());
    for (int r = 0; r <= 2; ++r)
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (rank(i) == r) order.push_back(i);
    return order;
}

std::vector<std::size_t> TakenAlong(const std::vector<OtherWindow>& windows) {
    std::vector<std::size_t> taken;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].modal && !windows[i].minimised) taken.push_back(i);
    return taken;
}

std::optional<std::size_t> KeyboardBack(const std::vector<OtherWindow>& windows) {
    std::optional<std::size_t> back;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // The active modal wins even when an earlier window had the keyboard, hence the search
        // goes on after a first find.
        if (windows[i].active_modal) return i;
        if (windows[i].had_keyboard && !back) back = i;
    }
    return back;
}

HideAnswer AnswerToHide(bool hiding_along, bool spontaneous, bool still_visible) {
    if (hiding_along) return {};
    // A hide from the window system that leaves the window visible goes on: its place is kept but
    // its item stays ticked.
    if (spontaneous && !still_visible) return {};
    return {.untick = !spontaneous, .keep_place = true};
}

// Positions 0, 3, 2, 4 give raises of 2 and 3: window 2 stands below window 1, and window 3,
// though high enough, would be covered once 2 is raised.
Restack PlanRestack(const std::vector<std::optional<std::size_t>>& stacked, std::optional<std::size_t> keyboard) {
    Restack plan;
    // The longest run from the bottom of the family that stands in order;
    // every window known to the window manager above it is raised.
    std::optional<std::size_t> highest;
    bool in_order = true;
    for (std::size_t i = 0; i < stacked.size(); ++i) {
        if (!stacked[i]) continue;
        if (in_order && (!highest || *stacked[i] > *highest)) {
            highest = stacked[i];
            continue;
        }
        in_order = false;
        plan.raise.push_back(i);
        // With no keyboard holder the comparison always differs, so any raise sets the flag.
        if (i != keyboard) plan.keyboard_back = true;
    }
    return plan;
}

std::vector<PutBelow> PlanBelowChain(const std::vector<std::optional<std::size_t>>& stacked) {
    std::vector<std::size_t> known;
    for (std::size_t i = 0; i < stacked.size(); ++i)
        if (stacked[i]) known.push_back(i);
    std::vector<PutBelow> chain;
    if (known.size() < 3) return chain;  // the main window and one more are in order by the owner's rule
    bool in_order = true;
    for (std::size_t k = 1; k + 1 < known.size(); ++k) in_order = in_order && *stacked[known[k]] < *stacked[known[k + 1]];
    if (in_order) return chain;
    // All of them, the window just below the top first: kwin orders an owner's
    // windows that stand below it in its own list anew, so a window is put
    // only below one already placed.
    for (std::size_t k = known.size() - 2; k >= 1; --k) chain.push_back({.window = known[k], .below = known[k + 1]});
    return chain;
}

// The window raised last belongs on top of the family, so any member still above it means the
// raises have not taken effect yet.
bool RaisesDone(const std::vector<std::optional<std::size_t>>& stacked, std::size_t raised_last) {
    if (raised_last >= stacked.size() || !stacked[raised_last]) return true;  // gone: nothing to wait for
    for (const std::optional<std::size_t>& at : stacked)
        if (at && *at > *stacked[raised_last]) return false;
    return true;
}

void KeyboardReturn::GivenBack(std::vector<std::size_t> raised, std::optional<std::size_t> to) {
    returning_ = true;
    raised_ = std::move(raised);
    to_ = to;
}

void KeyboardReturn::GivenBackAfterClose(std::optional<std::size_t> to) {
    returning_ = true;
    raised_.clear();
    to_ = to;
    close_answer_ = true;
}

// Changes state, so call it once for each activation. After GivenBack with 2 and 3 raised and 1 as
// the target, activations of 2, 3 and 1 are all answers; a second one of 2 is taken as the user's
// and ends the return.
bool KeyboardReturn::GoesOnTop(std::size_t window) {
    if (!returning_) return true;
    if (window == to_) {
        close_answer_ = false;
        return false;
    }
    if (const auto it = std::find(raised_.begin(), raised_.end(), window); it != raised_.end()) {
        raised_.erase(it);
        return false;
    }
    // After a close, one activation of an unexpected window is forgiven, unless the target was
    // activated first.
    if (std::exchange(close_answer_, false)) return false;
    returning_ = false;
    return true;
}

void ModalKeyboard::Opened(Id modal, Id had) {
    // A modal shown again replaces its old entry, so each has one at most.
    std::erase_if(open_, [&](const std::pair<Id, Id>& o) { return o.first == modal; });
    open_.emplace_back(modal, had);
}

ModalKeyboard::Id ModalKeyboard::Closed(Id modal, bool had_keyboard) {
    const auto it = std::find_if(open_.begin(), open_.end(), [&](const std::pair<Id, Id>& o) { return o.first == modal; });
    if (it == open_.end()) return nullptr;
    const Id back = it->second;
    open_.erase(it);
    // Modals opened from the closed one inherit its way back: if A came from W and B from A,
    // closing A first makes B return to W.
    for (std::pair<Id, Id>& o : open_)
        if (o.second == modal) o.second = back;
    // The entry is dropped even when the keyboard was elsewhere; null then leaves it there.
    return had_keyboard ? back : nullptr;
}

// The entries stay, but closing their modals now gives null instead of a window that no longer
// exists.
void ModalKeyboard::Gone(Id window) {
    for (std::pair<Id, Id>& o : open_)
        if (o.second == window) o.second = nullptr;
}

FamilyPlan PlanFamily(const FamilyNow& now) {
    FamilyPlan plan;
    const Restack raises = PlanRestack(now.stacked, now.keyboard);
    bool raise = true;
    if (now.checking) {
        if (!RaisesDone(now.stacked, *now.checking)) {
            // Nothing else is planned while the raises are pending; the same window is checked at
            // the next call.
            plan.wait_again = true;
            plan.check = now.checking;
            return plan;
        }
        plan.raises_answered = true;
        // Raised once and still out of order: raising again would do the same.
        if (!raises.raise.empty()) {
            plan.below = PlanBelowChain(now.stacked);
            raise = false;
        }
    }
    if (raise) {
        for (const std::size_t i : raises.raise)
            if (i != 0) plan.raise.push_back(i);
        if (!plan.raise.empty()) plan.check = plan.raise.back();
    }
    // An awaited keyboard is given even when nothing is raised. Otherwise it goes back only if
    // this plan's raises may have moved it and there was a holder to return it to.
    if (now.awaited)
        plan.keyboard = KeyboardTo::awaited;
    else if (raise && raises.keyboard_back && (now.keyboard || now.keyboard_elsewhere))
        plan.keyboard = KeyboardTo::had;
    return plan;
}

std::vector<std::size_t> ShowAgain(const std::vector<OtherWindow>& windows, bool after_restore) {
    std::vector<std::size_t> again;
    if (!after_restore) return again;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].minimised && (windows[i].modal || windows[i].had_keyboard || !windows[i].minimised_before))
            again.push_back(i);
    return again;
}

bool MayRestack(bool program_active, const MainWindowView& main) { return program_active && !main.minimised; }

// If another program's window is active, restoring does not take the keyboard from it.
bool KeyboardAtRestore(bool program_active, bool some_window_active) {
    return !program_active && !some_window_active;
}

bool MayPutInOrderBelow(bool program_active, const MainWindowView& main) {
    return !program_active && !main.minimised;
}

// Only a change for the worse counts: a window already on the bars, or with title bars already out
// of sight, is not put back on that ground.
bool PutBackAfterFollow(const PlaceRules& before, const PlaceRules& after) {
    return (!before.on_bars && after.on_bars) || (before.title_bars_in_sight && !after.title_bars_in_sight);
}

}  // namespace tool_windows
