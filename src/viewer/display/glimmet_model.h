// The display control's state and logic without a window: zoom, offsets and
// scroll bars, the mappings between screen and image, panning, the display
// mapping and the rendering of the view into an 8-bit palette-index buffer.
// The widget derives from it, sizes it, mirrors its bars and shows the buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/array2d.h"
#include "foundation/image.h"
#include "foundation/image_rect.h"
#include "platform/canvas.h"
#include "foundation/zoom_limits.h"
#include "viewer/display/display_lut.h"
#include "viewer/display/glimmet_rect.h"

// What a scroll bar holds, in the control's terms: the page is the visible
// part, the position runs from min to max - page_size.
struct ScrollBarState {
    bool visible = false;
    int position = 0;
    int min = 0;
    int max = 0;
    int page_size = 0;
    int large_change = 0;
    int small_change = 1;
};

class GlimmetModel {
public:
    // Zooms outside this range cannot be mapped without overflow or division
    // by (almost) zero; every zoom the control takes is clamped into it.
    static constexpr float kMinZoom = kSmallestZoom;
    static constexpr float kMaxZoom = kLargestZoom;

    GlimmetModel();
    virtual ~GlimmetModel() = default;
    GlimmetModel(const GlimmetModel&) = delete;
    GlimmetModel& operator=(const GlimmetModel&) = delete;

    // Not owned; null or empty shows background only.
    ip::RasterImage<unsigned short>* image = nullptr;
    // Not owned; shown only while its size equals the image's.
    ip::RasterImage<unsigned char>* mask = nullptr;
    // Not owned; null or linear: not used.
    ValueLut* value_lut = nullptr;

    float zoom = 1.0f;
    int black = 0;
    int white = 65535;
    float gamma = 1.0f;
    bool negative = false;
    bool latitude_warning = false;

    // Zoom below 1: one block mean (one mask flag) per paint-box pixel.
    ip::RasterImage<unsigned short> reduced_image;
    ip::RasterImage<unsigned char> reduced_mask;
    // The whole image's screen rectangle clipped to the reduced image.
    GlimmetRect view_rect;
    DisplayLut display_lut;
    // The rendered view: one palette index per paint-box pixel.
    ubrix::array2d<std::uint8_t> bitmap;

    // screen x = image x * zoom - offset_x (y likewise).
    int offset_x = 0;
    int offset_y = 0;
    std::uint16_t saturation_value = 0;

    ScrollBarState horizontal_bar;
    ScrollBarState vertical_bar;

    // Palette index of the parts of the view that show no image.
    std::uint8_t background_index = 0;

    // Drawing surface of the overlays, in paint-box pixels; set by the widget.
    platform::Canvas* canvas = nullptr;

    std::function<void(int x_change, int y_change)> OnUserPan;
    std::function<void(int x_change, int y_change)> OnPan;
    std::function<void(float new_zoom)> OnZoom;

    // The control's outer size and the bars' thickness, in device pixels.
    int ControlWidth() const { return control_width_; }
    int ControlHeight() const { return control_height_; }
    void SetBarThickness(int horizontal_bar_height, int vertical_bar_width);
    // The control was resized: the image point at the top-left corner stays
    // where a bar was visible, the image is centred elsewhere.
    void Resize(int width, int height);
    // The area beside and above the visible bars.
    int PaintBoxWidth() const;
    int PaintBoxHeight() const;

    void SetImage(ip::RasterImage<unsigned short>* new_image);
    void SetImageAndZoom(ip::RasterImage<unsigned short>* new_image, float new_zoom);
    void SetZoom(float new_zoom, ip::point<int> screen_point);
    void SetZoom(float new_zoom);
    void SetGeometry(float new_zoom, ip::point<float> image_point, ip::point<int> screen_point);
    void Pan(int dx, int dy);
    void Pan3D(int dx, int dy, float factor);
    bool SetMask(ip::RasterImage<unsigned char>* new_mask);

    ip::point<float> screen2image(const ip::point<int> p) const { return {screen2imageX(p.x), screen2imageY(p.y)}; }
    float screen2imageX(const int x) const;
    float screen2imageY(const int y) const;
    int image2screenX(const float x) const;
    int image2screenY(const float y) const;

    void UpdateLUT();
    void CheckMax();
    void UpdateView();
    void UpdateVideo();
    void UpdateViewRect(GlimmetRect rect);
    void UpdateVideoRect(GlimmetRect rect);

    // A user moved a bar to position: raises OnUserPan with the difference
    // to the offset; the view moves only when the owner pans.
    void OnHorizontalScrollChange(int position);
    void OnVerticalScrollChange(int position);

    bool MaskUsable() const;

    // The raw value counts of every pixel of `of`, gathered by the block
    // means of the view that SetImage drew of it at a zoom below 1 showing
    // the whole image; null when that view did not count them, when the
    // view was drawn anew since, or when they were taken already. For the
    // change notice that follows the hand-over of a changed image.
    std::unique_ptr<ValueCounts> TakeValueCounts(const ip::RasterImage<unsigned short>* of);

protected:
    // A rectangle of the bitmap was rendered anew.
    virtual void VideoRectRendered(const GlimmetRect&) {}
    // Offsets, bars or the paint box's size may have changed.
    virtual void GeometryChanged() {}
    // The whole paint box must be shown again (after a scroll of the bitmap).
    virtual void InvalidateAll() {}

    // True while Pan renders its uncovered strips; InvalidateAll follows them.
    bool scrolling_ = false;

private:
    void SetBar(ScrollBarState& bar, bool needed, int& offset, float p, int s, std::int64_t scaled, int avail);
    static void PanAxis(ScrollBarState& bar, int& shift, int& offset);
    // The rendering regimes, one per zoom range; rect lies in the bitmap.
    void RenderBlocks(const GlimmetRect& rect);
    void RenderSampled(const GlimmetRect& rect);
    void RenderCopy(const GlimmetRect& rect);
    void RenderReduced(const GlimmetRect& rect);
    void FillBackground(const GlimmetRect& rect);
    // Also finds the saturation value when it is pending and the blocks
    // cover the whole image, sparing a pass of its own.
    void ReduceRect(const GlimmetRect& r, int x0, int y0);
    // Fills the parts of rect outside inner, which lies in rect.
    void FillBands(const GlimmetRect& rect, const GlimmetRect& inner);
    // The image's screen rectangle.
    GlimmetRect ImageOnScreen() const;

    void DropValueCounts() {
        value_counts_.reset();
        counted_image_ = nullptr;
    }

    // A new image's saturation value is not found yet: found before the
    // first rendering, in the block reduction when it reads every pixel.
    bool saturation_pending_ = false;
    // What that reduction counted, and of which image (null: nothing held).
    std::unique_ptr<ValueCounts> value_counts_;
    const ip::RasterImage<unsigned short>* counted_image_ = nullptr;

    int control_width_ = 0;
    int control_height_ = 0;
    int horizontal_bar_height_ = 0;
    int vertical_bar_width_ = 0;
};
