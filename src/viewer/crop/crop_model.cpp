/*
 * Keeps three views of one rectangle in step: the six edits, the corners x0 to y1, and the drawing
 * on the display. Mouse input arrives through SetWindow, which fills the edits and then joins the
 * path of a typed change, OnSetupChange. That links the edits of each affected axis, takes the
 * corners back from them, recomputes the sizes, sets the Crop state and redraws. OnCropButtonClick
 * turns the valid edits into the crop command.
 */
#include "viewer/crop/crop_model.h"

#include <algorithm>
#include <cstdlib>

#include "controls/linked_range_edits.h"
#include "platform/canvas.h"
#include "viewer/display/image_drawing.h"

namespace crop {

namespace {

using controls::RangeEdit;

// The last pixel is extent - 1, so with extent 100 a value of -5 becomes 0 and 100 becomes 99. The
// extent must be at least 1, or std::clamp gets an upper bound below its lower one; SetWindow
// turns empty images away first.
int Clamped(int v, int extent) {
    if (v == UndefinedInt) return v;
    return std::clamp(v, 0, extent - 1);
}

// Both ends count and their order does not matter: 10 and 19 give 10, as do 19 and 10. The
// difference is taken in 64 bits because two distant 32-bit values could overflow, and the result
// is capped at INT32_MAX.
std::int32_t SizeOf(std::int32_t a, std::int32_t b) {
    const std::int64_t size = std::llabs(std::int64_t(b) - a) + 1;
    return std::int32_t(std::min<std::int64_t>(size, INT32_MAX));
}

// The rule of the sender's own axis; the other axis has none to run.
bool AxisSender(CropEdit sender, bool x_axis, RangeEdit* edit) {
    // The result tells whether this axis has to be linked, and *edit counts only when it is true.
    // For x_size the x axis gets size and true, the y axis false; none gives true for both axes.
    switch (sender) {
    case CropEdit::none: *edit = RangeEdit::none; return true;
    case CropEdit::x_start: *edit = RangeEdit::start; return x_axis;
    case CropEdit::x_size: *edit = RangeEdit::size; return x_axis;
    case CropEdit::x_end: *edit = RangeEdit::end; return x_axis;
    case CropEdit::y_start: *edit = RangeEdit::start; return !x_axis;
    case CropEdit::y_size: *edit = RangeEdit::size; return !x_axis;
    case CropEdit::y_end: *edit = RangeEdit::end; return !x_axis;
    }
    return false;
}

}  // namespace

CropModel::CropModel(CropHost& host, CropEdits edits) : host_(host), edits_(edits) {}

void CropModel::EnableCrop(bool on) {
    // Remembered as well as passed on, so that the form can combine it with the Image menu's state
    // later.
    crop_enabled_ = on;
    host_.EnableCrop(on);
}

void CropModel::ResetWindow() {
    x0 = y0 = x1 = y1 = UndefinedInt;
    for (controls::EditableIntModel* e : {&edits_.x_start, &edits_.x_size, &edits_.x_end, &edits_.y_start,
                                          &edits_.y_size, &edits_.y_end})
        e->Value = UndefinedInt;
    host_.ShowEdits();
    EnableCrop(false);
}

void CropModel::UpdateLimits() {
    const ip::RasterImage<unsigned short>* image = host_.Image();
    if (!image) return;
    controls::SetRangeEditLimits({edits_.x_start, edits_.x_size, edits_.x_end}, image->width);
    controls::SetRangeEditLimits({edits_.y_start, edits_.y_size, edits_.y_end}, image->height);
    host_.ShowEdits();
}

void CropModel::SetWindow(int ax, int ay, int bx, int by) {
    const ip::RasterImage<unsigned short>* image = host_.Image();
    if (!image) return;
    if (image->empty()) {  // no pixel to clamp into
        ResetWindow();
        return;
    }
    // The image's sides are limited in 64 bits before the narrowing, so a side beyond the int
    // range cannot turn negative.
    const int w = int(std::min<std::int64_t>(image->width, INT32_MAX));
    const int h = int(std::min<std::int64_t>(image->height, INT32_MAX));
    edits_.x_start.Value = Clamped(ax, w);
    edits_.y_start.Value = Clamped(ay, h);
    edits_.x_end.Value = Clamped(bx, w);
    edits_.y_end.Value = Clamped(by, h);
    // The old sizes belong to the old corners. They are cleared here, and OnSetupChange computes
    // them anew once both ends of an axis are valid.
    edits_.x_size.Value = UndefinedInt;
    edits_.y_size.Value = UndefinedInt;
    OnSetupChange(CropEdit::none);
}

void CropModel::DrawXor() {
    DrawImageRectWithHandles(host_.Display(), platform::PenMode::Xor, platform::ColorRed, platform::PenStyle::Dot,
                             x0, y0, x1, y1, nullptr, nullptr);
}

void CropModel::OnSetupChange(CropEdit sender) {
    const ip::RasterImage<unsigned short>* image = host_.Image();
    if (!image || image->empty() || !host_.Display()) {
        ResetWindow();
        return;
    }
    // The mouse side draws the change in exclusive-or while the display shows
    // the rectangle so; otherwise (the paint drew it in copy mode, which a
    // second exclusive-or would not erase) the display is shown anew.
    const bool xor_change = sender == CropEdit::none && host_.DisplayDrawsRectangleInXor();
    // Drawing the same rectangle twice in exclusive-or restores the pixels. This call erases the
    // old one and so must run before the corners change; the call at the end draws the new one.
    if (xor_change) DrawXor();

    RangeEdit edit = RangeEdit::none;
    if (AxisSender(sender, true, &edit)) {
        controls::RangeCorners c{x0, x1};
        controls::LinkRangeEdits({edits_.x_start, edits_.x_size, edits_.x_end}, edit, &c);
        x0 = c.first;
        x1 = c.second;
    }
    if (AxisSender(sender, false, &edit)) {
        controls::RangeCorners c{y0, y1};
        controls::LinkRangeEdits({edits_.y_start, edits_.y_size, edits_.y_end}, edit, &c);
        y0 = c.first;
        y1 = c.second;
    }
    // Runs after the linking, from the corners it gave back, so the size shown agrees with them
    // whichever edit was left.
    if (edits_.x_start.HasValidValue() && edits_.x_end.HasValidValue()) edits_.x_size.Value = SizeOf(x0, x1);
    if (edits_.y_start.HasValidValue() && edits_.y_end.HasValidValue()) edits_.y_size.Value = SizeOf(y0, y1);
    host_.ShowEdits();

    EnableCrop(edits_.x_start.HasValidValue() && edits_.x_size.HasValidValue() && edits_.x_end.HasValidValue() &&
               edits_.y_start.HasValidValue() && edits_.y_size.HasValidValue() && edits_.y_end.HasValidValue());

    if (xor_change)
        DrawXor();
    else
        host_.InvalidateDisplay();
}

void CropModel::OnCropButtonClick() {
    // The command takes the start corner, then the end corner, x before y: starts 10 and 20 with
    // ends 109 and 79 give "10 20 109 79". Sizes are not sent, and one invalid value among the
    // four stops the click before anything is issued.
    const controls::EditableIntModel* used[] = {&edits_.x_start, &edits_.y_start, &edits_.x_end, &edits_.y_end};
    std::string args;
    for (const controls::EditableIntModel* e : used) {
        if (!e->HasValidValue()) return;
        if (!args.empty()) args += ' ';
        args += std::to_string(e->Value);  // integers: no locale involved
    }
    // A refused crop keeps the window and its rectangle.
    if (!host_.IssueCommand("crop", args)) return;
    host_.Close();
}

}  // namespace crop
