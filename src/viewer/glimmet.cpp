/*
 * Holds the image, mask and zoom in public fields, schedules a repaint when a setter changes them,
 * and converts between screen and image coordinates with the same zoom and offsets.
 */
#include "viewer/glimmet.h"

#include <QPaintEvent>
#include <QPainter>

Glimmet::Glimmet(QWidget* parent) : QWidget(parent) {
    // Qt does not erase the background for an opaque widget, so paintEvent has to cover the whole
    // exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

Glimmet::~Glimmet() = default;

void Glimmet::SetImage(ip::RasterImage<unsigned short>* new_image) {
    image = new_image;
    update();
}

void Glimmet::SetImageAndZoom(ip::RasterImage<unsigned short>* new_image, float new_zoom) {
    image = new_image;
    zoom = new_zoom;
    update();
    if (OnZoom) OnZoom(zoom);
}

void Glimmet::SetZoom(float new_zoom, ip::point<int>) {
    // An unchanged zoom returns before OnZoom, so a handler that sets the same zoom again does not
    // recurse.
    if (new_zoom == zoom) return;
    zoom = new_zoom;
    update();
    if (OnZoom) OnZoom(zoom);
}

void Glimmet::SetZoom(float new_zoom) { SetZoom(new_zoom, ip::point<int>{width() / 2, height() / 2}); }

void Glimmet::SetGeometry(float new_zoom, ip::point<float>, ip::point<int>) { zoom = new_zoom; }

void Glimmet::Pan(int, int) {}

void Glimmet::Pan3D(int, int, float) {}

bool Glimmet::SetMask(ip::RasterImage<unsigned char>* new_mask) {
    mask = new_mask;
    update();
    return true;
}

ip::point<float> Glimmet::screen2image(const ip::point<int> p) const {
    return ip::point<float>{screen2imageX(p.x), screen2imageY(p.y)};
}

// With zoom 2 and offset_x 10, screen x 30 is image x 20, and image2screenX(20) gives 30 again.
float Glimmet::screen2imageX(const int x) const { return float(x + offset_x) / zoom; }
float Glimmet::screen2imageY(const int y) const { return float(y + offset_y) / zoom; }
// int() cuts toward zero, so -0.5 becomes 0 and not -1.
int Glimmet::image2screenX(const float x) const { return int(x * zoom - float(offset_x)); }
int Glimmet::image2screenY(const float y) const { return int(y * zoom - float(offset_y)); }

void Glimmet::UpdateLUT() {}
void Glimmet::UpdateView() { update(); }
void Glimmet::UpdateVideo() { update(); }
void Glimmet::UpdateViewRect(const GlimmetRect&) {}
void Glimmet::UpdateVideoRect(const GlimmetRect&) {}
void Glimmet::CheckMax() {}

void Glimmet::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
}
