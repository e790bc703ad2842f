// Glimmet: the display control of the main window. Shows the viewed 16-bit
// image through the display mapping at one zoom and two offsets, with two
// scroll bars, and raises events when it is panned or zoomed.
#pragma once

#include <functional>

#include <QWidget>

#include "foundation/image.h"

namespace platform {
class Canvas;
}

struct GlimmetRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class Glimmet : public QWidget {
public:
    explicit Glimmet(QWidget* parent = nullptr);
    ~Glimmet() override;

    void SetImage(ip::RasterImage<unsigned short>* image);
    void SetImageAndZoom(ip::RasterImage<unsigned short>* image, float zoom);
    void SetZoom(float zoom, ip::point<int> screen_point);
    void SetZoom(float zoom);
    void SetGeometry(float zoom, ip::point<float> image_point, ip::point<int> screen_point);
    void Pan(int dx, int dy);
    void Pan3D(int dx, int dy, float factor);
    bool SetMask(ip::RasterImage<unsigned char>* mask);

    ip::point<float> screen2image(const ip::point<int> p) const;
    float screen2imageX(const int x) const;
    float screen2imageY(const int y) const;
    int image2screenX(const float x) const;
    int image2screenY(const float y) const;

    void UpdateLUT();
    void UpdateView();
    void UpdateVideo();
    void UpdateViewRect(const GlimmetRect& rect);
    void UpdateVideoRect(const GlimmetRect& rect);
    void CheckMax();

    ip::RasterImage<unsigned short>* image = nullptr;
    ip::RasterImage<unsigned char>* mask = nullptr;
    ip::Lut<unsigned short, unsigned short>* value_lut = nullptr;
    float zoom = 1.0f;
    int black = 0;
    int white = 65535;
    float gamma = 1.0f;
    bool negative = false;
    bool latitude_warning = false;
    int offset_x = 0;
    int offset_y = 0;
    unsigned short saturation_value = 0;
    // The surface the owner draws its overlays on (valid while painting).
    platform::Canvas* canvas = nullptr;

    std::function<void(platform::Canvas* paint_to_canvas, const GlimmetRect& paint_in_rectangle)> OnBufferedPaint;
    std::function<void(platform::Canvas* paint_to_canvas, const GlimmetRect& paint_in_rectangle)> OnUnbufferedPaint;
    std::function<void(const int x_change, const int y_change)> OnUserPan;
    std::function<void(const int x_change, const int y_change)> OnPan;
    std::function<void(const float new_zoom)> OnZoom;

protected:
    void paintEvent(QPaintEvent* event) override;
};
