/*
 * Keeps the zoom, the two offsets and the bar state of the displayed image, and turns requests to
 * resize, zoom, pan or swap the image into new geometry and redrawn index pixels. The public calls
 * mostly follow one path: SetGeometry settles zoom, bars, offsets and buffer sizes, UpdateView
 * renders, and the owner's event comes last. Pan is the exception, since it shifts the finished
 * pixels and renders just the uncovered strips. An offset is the scaled image coordinate at the
 * left or top edge of the paint box, and is negative when a smaller image is centred.
 */
#include "viewer/display/glimmet_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/numeric_convert.h"
#include "foundation/rounding.h"

namespace {

int SaturateInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// NaN and zooms of 0 or below keep the current zoom; everything else is
// clamped into the range the mappings can carry.
float AcceptedZoom(double requested, float current) {
    if (!(requested > 0)) return current;
    return static_cast<float>(std::clamp<double>(requested, GlimmetModel::kMinZoom, GlimmetModel::kMaxZoom));
}

// Moves the contents of a by (-dx, -dy): what was at (x + dx, y + dy) comes
// to (x, y). Rows go last to first when the block moves down, so the
// overlapping source is read before it is overwritten.
template <class T>
void MoveImageBlock(ubrix::array2d<T>& a, int dx, int dy) {
    // Size of the part that stays in view. With a width of 100 and dx = 30, w is 70, sx 30 and tx
    // 0, so columns 30 to 99 land on 0 to 69. Columns 70 to 99 keep their old contents, and the
    // caller must render them anew.
    const std::int64_t w = std::int64_t(a.width) - std::abs(std::int64_t(dx));
    const std::int64_t h = std::int64_t(a.height) - std::abs(std::int64_t(dy));
    if (w <= 0 || h <= 0) return;
    const std::uint32_t sx = dx > 0 ? dx : 0, tx = dx < 0 ? -dx : 0;
    const std::uint32_t sy = dy > 0 ? dy : 0, ty = dy < 0 ? -dy : 0;
    const std::size_t bytes = std::size_t(w) * sizeof(T);
    if (ty > sy) {
        for (std::int64_t r = h - 1; r >= 0; --r)
            std::memmove(a.row(ty + r) + tx, a.row(sy + r) + sx, bytes);
    } else {
        for (std::int64_t r = 0; r < h; ++r) std::memmove(a.row(ty + r) + tx, a.row(sy + r) + sx, bytes);
    }
}

template <class T>
void ResizeIfDifferent(ubrix::array2d<T>& a, int w, int h) {
    // Negative sizes count as 0. An array that already has the size keeps its contents.
    const auto uw = static_cast<std::uint32_t>(std::max(w, 0)), uh = static_cast<std::uint32_t>(std::max(h, 0));
    if (a.width != uw || a.height != uh) a.resize(uw, uh);
}

}  // namespace

GlimmetModel::GlimmetModel() { UpdateLUT(); }

void GlimmetModel::SetBarThickness(int horizontal_bar_height, int vertical_bar_width) {
    horizontal_bar_height_ = std::max(horizontal_bar_height, 0);
    vertical_bar_width_ = std::max(vertical_bar_width, 0);
}

// Depends on the visible flag of the other bar, so during a geometry change it is right only after
// both SetBar calls.
int GlimmetModel::PaintBoxWidth() const {
    return std::max(control_width_ - (vertical_bar.visible ? vertical_bar_width_ : 0), 0);
}

int GlimmetModel::PaintBoxHeight() const {
    return std::max(control_height_ - (horizontal_bar.visible ? horizontal_bar_height_ : 0), 0);
}

void GlimmetModel::Resize(int width, int height) {
    control_width_ = std::max(width, 0);
    control_height_ = std::max(height, 0);
    // The argument is computed with the old offsets and zoom before SetGeometry changes them; this
    // keeps the image point in the top left corner in place where the bars allow it.
    SetGeometry(zoom, screen2image({0, 0}), {0, 0});
    UpdateView();
}

float GlimmetModel::screen2imageX(const int x) const { return static_cast<float>((double(x) + offset_x) / zoom); }
float GlimmetModel::screen2imageY(const int y) const { return static_cast<float>((double(y) + offset_y) / zoom); }
int GlimmetModel::image2screenX(const float x) const { return ubrix::SaturateCast<int>(double(x) * zoom - offset_x); }
int GlimmetModel::image2screenY(const float y) const { return ubrix::SaturateCast<int>(double(y) * zoom - offset_y); }

bool GlimmetModel::MaskUsable() const {
    return mask != nullptr && image != nullptr && !mask->empty() && mask->width == image->width &&
           mask->height == image->height;
}

// Sets one axis: scaled is the image length at the current zoom, avail the room in the paint box.
// For scaled 1000 and avail 400, a bar that appears starts at offset 300. Uses the member zoom,
// which must already be the new one.
void GlimmetModel::SetBar(ScrollBarState& bar, bool needed, int& offset, float p, int s, std::int64_t scaled,
                          int avail) {
    if (needed) {
        std::int64_t o;
        if (bar.visible) {
            // Keep image point p at screen point s, within the range the bar allows.
            o = RoundHalfUp(double(p) * zoom - s);
            const std::int64_t limit = scaled - avail + 1;
            if (o > limit)
                o = limit;
            else if (o < 0)
                o = 0;
        } else {
            // A bar that appears shows the image centred.
            o = (scaled - avail) / 2;
        }
        offset = SaturateInt(o);
        bar.position = offset;
        bar.min = 0;
        bar.max = SaturateInt(scaled);
        bar.page_size = avail;
        bar.large_change = avail / 2;
        bar.small_change = std::max(1, avail / 100);
        bar.visible = true;
    } else {
        bar.visible = false;
        bar.page_size = 0;
        // An image of 300 in a room of 400 gets offset -50, so its first pixel is drawn at screen
        // position 50.
        offset = SaturateInt((scaled - avail) / 2);
        bar.position = offset;
        bar.min = offset;
        bar.max = 0;
    }
}

void GlimmetModel::SetGeometry(float new_zoom, ip::point<float> image_point, ip::point<int> screen_point) {
    zoom = AcceptedZoom(new_zoom, zoom);
    const int cw = control_width_, ch = control_height_;
    std::int64_t sw = 0, sh = 0;
    bool need_h = false, need_v = false;
    if (image != nullptr) {
        sw = RoundHalfUp(double(image->width) * zoom);
        sh = RoundHalfUp(double(image->height) * zoom);
        // Each bar takes room from the other axis, so the horizontal need is tested twice. With a
        // 500 by 500 control, bars of 16 and a scaled image of 500 by 600, the first test finds no
        // horizontal need; the vertical bar then leaves 484 columns, and the second test finds
        // one. The vertical need holds already in that case and needs no further test.
        need_h = sw > cw;
        const int avail_h = need_h ? ch - horizontal_bar_height_ : ch;
        need_v = avail_h < sh;
        const int avail_w = need_v ? cw - vertical_bar_width_ : cw;
        need_h = sw > avail_w;
    }
    const int avail_w = need_v ? cw - vertical_bar_width_ : cw;
    SetBar(horizontal_bar, need_h, offset_x, image_point.x, screen_point.x, sw, avail_w);
    const int avail_h = need_h ? ch - horizontal_bar_height_ : ch;
    SetBar(vertical_bar, need_v, offset_y, image_point.y, screen_point.y, sh, avail_h);

    const int pw = PaintBoxWidth(), ph = PaintBoxHeight();
    // The reduced buffers exist just for zooms below 1. Pan and SetMask take a non-empty
    // reduced_image as the sign that they are in use.
    if (zoom < 1 && image != nullptr && !image->empty()) {
        ResizeIfDifferent(reduced_image, pw, ph);
        if (MaskUsable())
            ResizeIfDifferent(reduced_mask, pw, ph);
        else
            reduced_mask.clear();
    } else {
        reduced_image.clear();
        reduced_mask.clear();
    }
    // A new size discards the old picture, so callers render afterwards. At the same size the old
    // pixels stay until then.
    if (bitmap.width != std::uint32_t(pw) || bitmap.height != std::uint32_t(ph)) {
        ResizeIfDifferent(bitmap, pw, ph);
        bitmap.data.fill(background_index);
    }
    GeometryChanged();
}

// Keeps the pointer and does not copy the image, so it must outlive its use here. Null is allowed
// and gives a scaled size of 0 without bars.
void GlimmetModel::SetImage(ip::RasterImage<unsigned short>* new_image) {
    image = new_image;
    saturation_pending_ = true;
    SetGeometry(zoom, screen2image({0, 0}), {0, 0});
    UpdateView();
}

void GlimmetModel::SetImageAndZoom(ip::RasterImage<unsigned short>* new_image, float new_zoom) {
    image = new_image;
    saturation_pending_ = true;
    SetGeometry(new_zoom, {0.0f, 0.0f}, {0, 0});
    UpdateView();
    // Raised even when the zoom came out unchanged, unlike in SetZoom.
    if (OnZoom) OnZoom(zoom);
}

void GlimmetModel::SetZoom(float new_zoom, ip::point<int> screen_point) {
    // Clamped before the comparison, so a request beyond the limit raises no event once the zoom
    // is at that limit.
    const float z = AcceptedZoom(new_zoom, zoom);
    if (z == zoom) return;
    SetGeometry(z, screen2image(screen_point), screen_point);
    UpdateView();
    if (OnZoom) OnZoom(zoom);
}

void GlimmetModel::SetZoom(float new_zoom) { SetZoom(new_zoom, {PaintBoxWidth() / 2, PaintBoxHeight() / 2}); }

// Trims shift to what the bar allows and hands it back, so that Pan moves the pixels by exactly as
// much as the offset. With max 1000, page 400 and offset 550, a shift of 100 becomes 50 and the
// offset 600.
void GlimmetModel::PanAxis(ScrollBarState& bar, int& shift, int& offset) {
    if (!bar.visible) {
        shift = 0;
        return;
    }
    if (shift == 0) return;
    const std::int64_t moved = std::int64_t(offset) + shift;
    const std::int64_t last = std::int64_t(bar.max) - bar.page_size;
    if (moved < bar.min)
        shift = SaturateInt(std::int64_t(bar.min) - offset);
    else if (moved > last)
        shift = SaturateInt(last - offset);
    offset = SaturateInt(std::int64_t(offset) + shift);
    bar.position = offset;
}

void GlimmetModel::Pan(int dx, int dy) {
    PanAxis(horizontal_bar, dx, offset_x);
    PanAxis(vertical_bar, dy, offset_y);
    if (dx == 0 && dy == 0) return;
    GeometryChanged();
    const int W = int(bitmap.width), H = int(bitmap.height);
    // When 5 columns or rows at most would survive, everything is rendered anew. At W = 800 that
    // starts with a shift of 795.
    if (std::abs(std::int64_t(dx)) >= std::int64_t(W) - 5 || std::abs(std::int64_t(dy)) >= std::int64_t(H) - 5) {
        UpdateView();
    } else {
        MoveImageBlock(bitmap, dx, dy);
        if (!reduced_image.empty()) {
            MoveImageBlock(reduced_image, dx, dy);
            if (!reduced_mask.empty()) MoveImageBlock(reduced_mask, dx, dy);
        }
        // The vertical strip leaves out the rows of the horizontal one.
        GlimmetRect vertical, horizontal;
        // For W = 800, H = 600, dx = 30 and dy = 20 the vertical strip is {770, 0, 800, 580} and
        // the horizontal one {0, 580, 800, 600}. The offsets are already the new ones here, so the
        // strips fit the moved block.
        if (dx > 0)
            vertical = {W - dx, dy > 0 ? 0 : -dy, W, dy > 0 ? H - dy : H};
        else if (dx < 0)
            vertical = {0, dy > 0 ? 0 : -dy, -dx, dy > 0 ? H - dy : H};
        if (dy > 0)
            horizontal = {0, H - dy, W, H};
        else if (dy < 0)
            horizontal = {0, 0, W, -dy};
        scrolling_ = true;
        if (!vertical.IsEmpty()) UpdateViewRect(vertical);
        if (!horizontal.IsEmpty()) UpdateViewRect(horizontal);
        scrolling_ = false;
        // The move changed pixels outside the strips as well, so the whole picture has to be
        // marked for display.
        InvalidateAll();
    }
    if (OnPan) OnPan(dx, dy);
}

void GlimmetModel::Pan3D(int dx, int dy, float factor) {
    if (!(factor > 0)) return;
    if (factor == 1) {
        Pan(dx, dy);
        return;
    }
    const ip::point<int> c{PaintBoxWidth() / 2, PaintBoxHeight() / 2};
    // Taken at the old zoom. The image point at the centre goes to the centre minus (dx, dy), the
    // same direction as in Pan: in a box 800 wide with dx = 30 it moves from 400 to 370, unless a
    // bar limit or centring decides otherwise.
    const ip::point<float> p{std::trunc(screen2imageX(c.x)), std::trunc(screen2imageY(c.y))};
    const float z = AcceptedZoom(double(zoom) * factor, zoom);
    SetGeometry(z, p, {SaturateInt(std::int64_t(c.x) - dx), SaturateInt(std::int64_t(c.y) - dy)});
    UpdateView();
    if (OnPan) OnPan(dx, dy);
    if (OnZoom) OnZoom(zoom);
}

bool GlimmetModel::SetMask(ip::RasterImage<unsigned char>* new_mask) {
    // The pointer is kept even if the sizes differ; MaskUsable is asked again at each use here,
    // and the result tells the caller whether the mask fits the current image. A null mask returns
    // false.
    mask = new_mask;
    const bool usable = MaskUsable();
    if (!reduced_image.empty()) {
        if (usable) {
            ResizeIfDifferent(reduced_mask, int(reduced_image.width), int(reduced_image.height));
            UpdateView();
        } else {
            reduced_mask.clear();
        }
    }
    UpdateVideo();
    return usable;
}

// Rebuilds the table from the current fields but redraws nothing, so a changed black, white or
// gamma needs a redraw afterwards.
void GlimmetModel::UpdateLUT() { BuildDisplayLut(&display_lut, black, white, gamma, negative, value_lut); }

void GlimmetModel::CheckMax() {
    // An image maximum of 4095 gives 4095, while 4000 gives 0.
    saturation_value = SaturationValueOf(image);
    saturation_pending_ = false;
}

void GlimmetModel::UpdateView() { UpdateViewRect({0, 0, int(bitmap.width), int(bitmap.height)}); }

void GlimmetModel::UpdateVideo() { UpdateVideoRect({0, 0, int(bitmap.width), int(bitmap.height)}); }

void GlimmetModel::OnHorizontalScrollChange(int position) {
    horizontal_bar.position = position;
    // The offset stays as it is: the owner is told the difference and is expected to answer with a
    // pan. At offset 300 a bar moved to 340 reports 40.
    const std::int64_t change = std::int64_t(position) - offset_x;
    if (change != 0 && OnUserPan) OnUserPan(SaturateInt(change), 0);
}

void GlimmetModel::OnVerticalScrollChange(int position) {
    vertical_bar.position = position;
    const std::int64_t change = std::int64_t(position) - offset_y;
    if (change != 0 && OnUserPan) OnUserPan(0, SaturateInt(change));
}
