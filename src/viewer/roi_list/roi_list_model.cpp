/*
 * Holds the dataset's region records with an active index, and pushes each change to the grid
 * through view_ and to the surrounding windows through host_. Clicks on rows and buttons mostly
 * become command lines issued through the host, while the methods that change the list do the work
 * when such a line runs. Mouse edits of annotations take another road: they are logged without
 * running and redrawn in XOR. A record is written before its row is shown, because the grid takes
 * its cells from the model. Outside a running load the list holds at least one record, possibly an
 * empty one.
 */
#include "viewer/roi_list/roi_list_model.h"

#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "foundation/constants.h"
#include "measurement/value_text.h"
#include "platform/c_locale.h"
#include "platform/dialog_service.h"
#include "shell/clipboard.h"

namespace roi_list {

// Deleting the first of many regions moves the others; a copy would duplicate
// every profile's sample grid.
static_assert(std::is_nothrow_move_assignable_v<measurement::RoiRecord>);
// Growth of the vector in AddRoi moves the records only under this guarantee; std::vector falls
// back to copying them otherwise.
static_assert(std::is_nothrow_move_constructible_v<measurement::RoiRecord>);

// The number is written out in the text while AddRoi tests measurement::kMaxRois, so a change of
// that limit has to be carried over here.
const char* const kRoiListFull = "The ROI list is full (65535 regions).";
const char* const kManyRoisNote =
    "The number of ROIs exceeds 255 items!  Dealing this such high number of ROIs\ncould be inefficient under some "
    "circumstances.  You can proceed now or\nconsider starting of a new dataset soon.";
const char* const kDeleteQuestion =
    "You are about to delete the current measurement point with the all associated data. Sure?";
// The column order and the line ending have to match what ClipboardText appends for each record.
const char* const kClipboardHeader = "ID\tDescription\tValue\r\n";

namespace {

using measurement::RoiKind;

// From this many regions on, adding one shows the note first.
constexpr std::size_t kManyRois = 256;

// The profiler to the circular annotation.
bool IsMeasurementTool(viewer::MouseMode mode) {
    // A range test that depends on the order of the enumerators: a mode inserted between these two
    // counts as a measurement tool as well.
    return mode >= viewer::MouseMode::Profiler && mode <= viewer::MouseMode::CircAnotation;
}

// The number is the zero-based position at creation, so index 2 gives "Roi2". Deleting a region
// does not renumber the others; regions are addressed by index, not by this text.
std::string RoiId(std::size_t index) { return "Roi" + ubrix::FormatC("%zu", index); }

// The frame's corner that a code names, or null.
const ip::point<float>* Corner(const RoiFrame& frame, int code) {
    // Codes 0 and 3 are the two ends of the diagonal, 1 and 2 the corners beside the origin. The
    // null for other codes is read by RectUnchanged as "nothing to move".
    switch (code) {
    case 0:
        return &frame.origin;
    case 1:
        return &frame.side_corner;
    case 2:
        return &frame.normal_corner;
    case 3:
        return &frame.diagonal_corner;
    default:
        return nullptr;
    }
}

// Corners 0 and 3 are stored directly and need the Update() after them; corners 1 and 2 go through
// the frame's own methods. An unknown code changes nothing.
void MoveCorner(RoiFrame& frame, int code, const ip::point<float>& p) {
    switch (code) {
    case 0:
        frame.origin = p;
        frame.Update();
        break;
    case 1:
        frame.MoveSideCorner(p);
        break;
    case 2:
        frame.MoveNormalCorner(p);
        break;
    case 3:
        frame.diagonal_corner = p;
        frame.Update();
        break;
    default:
        break;
    }
}

// RectUnchanged converts its integers with the same cast, so a corner stored from here compares
// exactly equal when the same coordinates come again.
ip::point<float> Point(int x, int y) { return {float(x), float(y)}; }

// Straight-line distance: (0, 0) to (3, 4) gives 5. The differences are taken in double and
// narrowed once for Hypot.
float Distance(const ip::point<float>& a, const ip::point<float>& b) {
    return Hypot(static_cast<float>(double(b.x) - a.x), static_cast<float>(double(b.y) - a.y));
}

}  // namespace

// The single record has no id yet; AddRoi names it when a second region joins.
RoiListModel::RoiListModel(RoiListHost& host, RoiListView& view) : host_(host), view_(view), rois_(1) {}

// The pointer goes into the vector's storage: adding, deleting, clearing or loading regions can
// invalidate it, so callers should resolve the index again after such a change.
measurement::ROI* RoiListModel::Region(int index) { return InList(index) ? &rois_[std::size_t(index)].roi : nullptr; }

const measurement::RoiRecord* RoiListModel::Record(int index) const {
    return InList(index) ? &rois_[std::size_t(index)] : nullptr;
}

// ---- Value cells ----

void RoiListModel::SetRoiValue(int index, const std::string& text) {
    // An index outside the list, such as the -1 of "no region", is ignored. The modified mark is
    // left alone here, so a caller whose change counts as data has to set it.
    if (!InList(index)) return;
    rois_[std::size_t(index)].value = text;
    ShowRow(std::size_t(index));
}

void RoiListModel::SetRoiValueNumber(int index, float value, const std::string& unit) {
    if (!InList(index)) return;
    SetRoiValue(index, measurement::RoiValueNumberText(value, unit));
}

void RoiListModel::SetRoiValuePair(int index, float a, const std::string& unit_a, float b, const std::string& unit_b) {
    if (!InList(index)) return;
    SetRoiValue(index, measurement::RoiValuePairText(a, unit_a, b, unit_b));
}

// An empty result means either an empty cell or an index outside the list.
std::string RoiListModel::GetRoiValue(int index) const { return InList(index) ? rois_[std::size_t(index)].value : ""; }

// ---- commands ----

void RoiListModel::AddRoi() {
    if (rois_.size() >= measurement::kMaxRois) throw std::invalid_argument(kRoiListFull);
    // A lone region stays unnamed until it gets company: the first add on a fresh list yields
    // "Roi0" and "Roi1". An id the user has typed is kept.
    if (rois_.size() == 1 && rois_[0].id.empty()) {
        rois_[0].id = RoiId(0);
        ShowRow(0);
    }
    rois_.emplace_back();
    const std::size_t index = rois_.size() - 1;
    rois_.back().id = RoiId(index);
    // The grid needs the new row before ShowRow can fill it and SetActiveRoi can select it.
    view_.GridSetRegionCount(rois_.size());
    ShowRow(index);
    SetActiveRoi(int(index));
    dataset_modified_ = true;
}

bool RoiListModel::SetActiveRoi(int index) {
    if (!InList(index)) {
        // A bad index is not just refused: it leaves no region active and unbinds the tools, while
        // the grid row, the mouse tool and the display stay as they were.
        active_index_ = -1;
        host_.BindTools(-1);
        return false;
    }
    // First the index, then the row: the window's selection handler sees the
    // row as the active one's.
    active_index_ = index;
    view_.GridSetCurrentRow(std::size_t(index));
    host_.BindTools(index);
    // The tool follows the kind of the region, so activating a region also switches the main
    // window to the tool that measured it.
    host_.SetMouseMode(measurement::ToolOfRoiKind(rois_[std::size_t(index)].roi.kind));
    host_.RepaintDisplay();
    return true;
}

void RoiListModel::DeleteActiveRoi() {
    if (!InList(active_index_)) return;
    if (rois_.size() == 1) {
        // The last remaining region is emptied instead of removed, which keeps the list from
        // becoming empty.
        rois_[0] = measurement::RoiRecord();
        ShowRow(0);
    } else {
        // The records after it move up, with their grid rows.
        rois_.erase(rois_.begin() + active_index_);
        view_.GridRemoveRow(std::size_t(active_index_));
        // The index now names the record that moved up. With three regions, deleting index 1 keeps
        // 1 active (formerly 2), while deleting index 2 falls back to 1.
        if (std::size_t(active_index_) >= rois_.size()) active_index_ = int(rois_.size() - 1);
    }
    // Needed even when the number is unchanged, since another record now stands at that index and
    // the tools must bind to it.
    SetActiveRoi(active_index_);
    dataset_modified_ = true;
}

void RoiListModel::ClearRois() {
    view_.RestoreCaption();
    rois_.assign(1, measurement::RoiRecord());
    view_.GridSetRegionCount(1);
    ShowRow(0);
    SetActiveRoi(0);
    // Reset last: SetActiveRoi makes the bound tools recompute, and a mark they set meanwhile
    // would otherwise survive the clearing.
    dataset_modified_ = false;
}

void RoiListModel::LoadRoisFromDataset(InternationalIniFile& ini) {
    ClearRois();
    try {
        measurement::LoadRoiDataset(ini, &rois_);
    } catch (...) {
        // The reader fills the vector directly and may leave it empty before it throws. Records,
        // grid and active index are brought back into step before the exception goes on.
        if (rois_.empty()) rois_.emplace_back();
        view_.GridSetRegionCount(rois_.size());
        view_.GridShowRows(0, rois_.size());
        if (!InList(active_index_)) active_index_ = 0;
        dataset_modified_ = false;
        throw;
    }
    if (rois_.empty()) rois_.emplace_back();
    view_.GridSetRegionCount(rois_.size());
    // The count call only adds or cuts rows at the end, so the cells of all rows are written here.
    view_.GridShowRows(0, rois_.size());
    SetActiveRoi(int(rois_.size() - 1));
    dataset_modified_ = false;
}

bool RoiListModel::ActivateRoi(int index) {
    // Under a tool outside the measurement range, a click on the active region still issues the
    // line, because running it brings back that region's own tool.
    if (index == active_index_ && IsMeasurementTool(host_.CurrentMouseMode())) return false;
    host_.IssueCommand("activate_roi", ubrix::FormatC("%d", index));
    return true;
}

void RoiListModel::RecalculateValues() {
    const float ps = host_.PixelSizeMm();
    for (std::size_t i = 0; i < rois_.size(); ++i) {
        measurement::RoiRecord& r = rois_[i];
        switch (r.roi.kind) {
        case RoiKind::profiling:
            // The profiler is bound to the active region and refreshes its cell itself; for the
            // other profiles the value is worked out here from their stored marks.
            if (int(i) == active_index_) {
                host_.RecalculateProfiler();
            } else {
                const float a = r.roi.profile.IndexToPosition(r.roi.profile.mark_a, ps);
                const float b = r.roi.profile.IndexToPosition(r.roi.profile.mark_b, ps);
                // A negative position of either mark empties the cell. Otherwise the order of the
                // marks does not matter: 4 and 12.5 give 8.5, as do 12.5 and 4.
                if (a < 0 || b < 0)
                    SetRoiValue(int(i), "");
                else
                    SetRoiValueNumber(int(i), std::fabs(a - b), ps > 0 ? "mm" : "pix");
            }
            break;
        case RoiKind::rectangular_anotation:
            // A text typed by the user does not depend on the pixel size and is kept.
            if (!r.roi.anotation.custom_text) RectValueText(i);
            break;
        case RoiKind::circular_anotation:
            if (!r.roi.circ_anotation.custom_text) CircValueText(i);
            break;
        default:
            break;
        }
    }
    host_.RepaintDisplay();
}

void RoiListModel::RefreshStatistics() {
    // The statistics window recomputes its bound region, which is the active one; the cells of
    // other statistics regions keep their values.
    if (const measurement::RoiRecord* r = Active(); r && r->roi.kind == RoiKind::statistics_in_window)
        host_.CalculateStatistics();
    host_.RepaintDisplay();
}

// ---- annotations ----

bool RoiListModel::RectUnchanged(int corner_a, int xa, int ya, int corner_b, int xb, int yb) {
    const measurement::RoiRecord* r = Active();
    // A region of another kind counts as changed even at equal coordinates, so that the move still
    // turns it into a rectangle.
    if (!r || r->roi.kind != RoiKind::rectangular_anotation) return false;
    const RoiFrame& frame = r->roi.anotation.frame;
    const auto unchanged = [&](int code, int x, int y) {
        const ip::point<float>* c = Corner(frame, code);
        // A code without a corner has no say: with corner 0 and code 7, corner 0 alone decides,
        // and two such codes make the whole edit a no-op.
        return !c || (c->x == float(x) && c->y == float(y));
    };
    return unchanged(corner_a, xa, ya) && unchanged(corner_b, xb, yb);
}

void RoiListModel::ApplyRectAnotationCommand(int corner_a, int xa, int ya, int corner_b, int xb, int yb) {
    // The Active() test cannot be dropped, because RectUnchanged also answers false when there is
    // no active region.
    if (!Active() || RectUnchanged(corner_a, xa, ya, corner_b, xb, yb)) return;
    MoveRectAnotationCorners(corner_a, xa, ya, corner_b, xb, yb);
    host_.RepaintDisplay();
    dataset_modified_ = true;
}

void RoiListModel::SetRectAnotationCorners(int corner_a, int xa, int ya, int corner_b, int xb, int yb) {
    measurement::RoiRecord* r = Active();
    if (!r || RectUnchanged(corner_a, xa, ya, corner_b, xb, yb)) return;
    host_.LogCommand("rect_anotation_win",
                     ubrix::FormatC("%d %d %d %d %d %d", corner_a, xa, ya, corner_b, xb, yb));
    // The first XOR drawing erases the region at its old place and the second draws it at the new
    // one, so the move must stand between them. The pointer stays valid, as moving corners does
    // not resize the list.
    host_.DrawRegionXor(r->roi);
    MoveRectAnotationCorners(corner_a, xa, ya, corner_b, xb, yb);
    host_.DrawRegionXor(r->roi);
    dataset_modified_ = true;
}

void RoiListModel::MoveRectAnotationCorners(int corner_a, int xa, int ya, int corner_b, int xb, int yb) {
    measurement::RoiRecord* r = Active();
    if (!r) return;
    r->roi.kind = RoiKind::rectangular_anotation;
    RoiFrame& frame = r->roi.anotation.frame;
    const ip::point<float> a = Point(xa, ya), b = Point(xb, yb);
    // When both ends of the diagonal are given, they are stored together before a single Update(),
    // so the frame is not worked out from one new and one old corner. Other pairs are applied one
    // after the other, the second on the result of the first.
    if (corner_a == 0 && corner_b == 3) {
        frame.origin = a;
        frame.diagonal_corner = b;
        frame.Update();
    } else if (corner_a == 3 && corner_b == 0) {
        frame.origin = b;
        frame.diagonal_corner = a;
        frame.Update();
    } else {
        MoveCorner(frame, corner_a, a);
        MoveCorner(frame, corner_b, b);
    }
    RectValueText(std::size_t(active_index_));
}

void RoiListModel::RectValueText(std::size_t index) {
    measurement::RoiRecord& r = rois_[index];
    measurement::Anotation& a = r.roi.anotation;
    if (a.custom_text) {
        SetRoiValue(int(index), a.text);
        return;
    }
    // The origin and the diagonal corner must both be set before there is a size to show.
    if (!IsPointSet(a.frame.origin) || !IsPointSet(a.frame.diagonal_corner)) {
        SetRoiValue(int(index), "");
    } else {
        // Both end pixels count, hence the 1: a side from x = 10 to x = 19 has distance 9 and is
        // 10 pixels long, or 0.5 mm at 0.05 mm per pixel.
        const float s = Distance(a.frame.origin, a.frame.side_corner) + 1;
        const float n = Distance(a.frame.origin, a.frame.normal_corner) + 1;
        const float ps = host_.PixelSizeMm();
        if (ps > 0)
            SetRoiValuePair(int(index), s * ps, "x", n * ps, "mm");
        else
            SetRoiValuePair(int(index), s, "x", n, "pix");
    }
    // The annotation keeps the same text as the cell, including the empty one.
    a.text = r.value;
}

bool RoiListModel::CircUnchanged(int x, int y, int radius) {
    const measurement::RoiRecord* r = Active();
    if (!r || r->roi.kind != RoiKind::circular_anotation) return false;
    const measurement::CircAnotation& c = r->roi.circ_anotation;
    return c.centre_x == x && c.centre_y == y && c.radius == radius;
}

void RoiListModel::ApplyCircAnotationCommand(int x, int y, int radius) {
    if (!Active() || CircUnchanged(x, y, radius)) return;
    PlaceCircAnotation(x, y, radius);
    host_.RepaintDisplay();
    dataset_modified_ = true;
}

void RoiListModel::SetCircAnotation(int x, int y, int radius) {
    measurement::RoiRecord* r = Active();
    if (!r || CircUnchanged(x, y, radius)) return;
    host_.LogCommand("circ_anotation_win", ubrix::FormatC("%d %d %d", x, y, radius));
    host_.DrawRegionXor(r->roi);
    PlaceCircAnotation(x, y, radius);
    host_.DrawRegionXor(r->roi);
    dataset_modified_ = true;
}

void RoiListModel::PlaceCircAnotation(int x, int y, int radius) {
    measurement::RoiRecord* r = Active();
    if (!r) return;
    // A region that was no circle until now shows another part's text: the
    // circle's own is computed then, even when the radius stays.
    const bool was_circle = r->roi.kind == RoiKind::circular_anotation;
    r->roi.kind = RoiKind::circular_anotation;
    measurement::CircAnotation& c = r->roi.circ_anotation;
    // Read before the fields are overwritten: the text is a diameter, so a circle that is merely
    // shifted keeps its text.
    const int old_radius = c.radius;
    c.centre_x = x;
    c.centre_y = y;
    c.radius = radius;
    if (c.custom_text) {
        SetRoiValue(active_index_, c.text);
    } else if (radius != old_radius || !was_circle) {
        CircValueText(std::size_t(active_index_));
    }
}

void RoiListModel::CircValueText(std::size_t index) {
    measurement::RoiRecord& r = rois_[index];
    measurement::CircAnotation& c = r.roi.circ_anotation;
    if (c.radius > 0 && c.centre_x != UndefinedInt && c.centre_y != UndefinedInt) {
        const float ps = host_.PixelSizeMm();
        // The cell shows the diameter, without the extra pixel of the rectangle's sides: radius 15
        // gives 30 pixels, or 3 mm at 0.1 mm per pixel.
        const float d = 2.0f * float(c.radius);
        if (ps > 0)
            SetRoiValueNumber(int(index), d * ps, "mm D");
        else
            SetRoiValueNumber(int(index), d, "pix D");
    } else {
        SetRoiValue(int(index), "");
    }
    c.text = r.value;
}

// ---- the window's handlers ----

void RoiListModel::OnSelectCell(int row) {
    // Grid row 0 is the header; it becomes -1 here and is turned away by InList.
    const int index = row - 1;
    if (InList(index)) ActivateRoi(index);
}

void RoiListModel::OnEditText(Column column, int row, const std::string& text) {
    const int index = row - 1;
    if (!InList(index)) return;
    measurement::RoiRecord& r = rois_[std::size_t(index)];
    std::string& cell = column == Column::Id ? r.id : column == Column::Description ? r.description : r.value;
    // An unchanged cell ends here, before the dataset is marked as modified.
    if (cell == text) return;
    cell = text;
    ShowRow(std::size_t(index));
    // Typed texts are data too: the discard question protects them.
    dataset_modified_ = true;
    // Typing a value under an annotation tool makes it the annotation's own text, which later
    // recalculation leaves alone. Emptying the cell clears custom_text, so the next recalculation
    // may fill in the measured size again.
    if (column == Column::Value && index == active_index_) {
        const viewer::MouseMode mode = host_.CurrentMouseMode();
        if (mode == viewer::MouseMode::RectAnotation) {
            r.roi.kind = RoiKind::rectangular_anotation;
            r.roi.anotation.text = text;
            r.roi.anotation.custom_text = !text.empty();
        } else if (mode == viewer::MouseMode::CircAnotation) {
            r.roi.kind = RoiKind::circular_anotation;
            r.roi.circ_anotation.text = text;
            r.roi.circ_anotation.custom_text = !text.empty();
        }
    }
    // The labels over the image show the ID and Value cells.
    if (column != Column::Description) host_.RepaintDisplay();
}

void RoiListModel::OnToolButton(int mode) { host_.IssueCommand("change_tool", ubrix::FormatC("%d", mode)); }

void RoiListModel::OnAddNewRoiButton() {
    // With 256 regions present the note comes before the 257th is added. It informs without a
    // choice; the hard limit is enforced by AddRoi.
    if (rois_.size() >= kManyRois) host_.Dialogs().Show(platform::MessageKind::Information, kManyRoisNote);
    host_.IssueCommand("add_roi", "");
}

void RoiListModel::OnDeleteButton() {
    const measurement::RoiRecord* r = Active();
    if (!r) return;
    // An unmeasured region goes without a question. The question belongs to the button:
    // DeleteActiveRoi itself asks nothing.
    if (r->roi.kind != RoiKind::none &&
        host_.Dialogs().Ask(platform::MessageKind::Question, kDeleteQuestion, platform::Buttons::YesNo) !=
            platform::Answer::Yes)
        return;
    host_.IssueCommand("del_active_roi", "");
}

std::string RoiListModel::ClipboardText() const {
    std::string text = kClipboardHeader;
    for (const measurement::RoiRecord& r : rois_) {
        text += r.id;
        text += '\t';
        text += r.description;
        text += '\t';
        text += r.value;
        text += "\r\n";
    }
    return text;
}

void RoiListModel::OnCopyToClipboard() { host_.Clipboard().SetText(ClipboardText()); }

}  // namespace roi_list
