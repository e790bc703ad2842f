// Outlines given in image pixels drawn on the display's overlay canvas through
// its zoom and offsets, around whole pixels: the edge at the larger coordinate
// moves one pixel further. The screen corners used are handed back for the
// callers' handle hit tests.
#pragma once

#include "foundation/image.h"
#include "foundation/roi_frame.h"
#include "platform/canvas.h"
#include "viewer/display/glimmet_model.h"

// Nothing happens (outs untouched) without a control or with a corner
// coordinate of UndefinedInt. Without a canvas only the outs are written.
void DrawImageRect(const GlimmetModel* display, platform::PenMode mode, platform::Color color,
                   platform::PenStyle style, int x1, int y1, int x2, int y2, ip::point<int>* first_corner,
                   ip::point<int>* second_corner);

// As DrawImageRect, with 7 x 7 handles on both corners when the screen
// rectangle is more than 6 pixels wide or high.
void DrawImageRectWithHandles(const GlimmetModel* display, platform::PenMode mode, platform::Color color,
                              platform::PenStyle style, int x1, int y1, int x2, int y2,
                              ip::point<int>* first_corner, ip::point<int>* second_corner);

// A rotated rectangle with handles on its origin and diagonal corner.
void DrawImageFrameWithHandles(const GlimmetModel* display, platform::PenMode mode, platform::Color color,
                               platform::PenStyle style, const RoiFrame& image_frame, RoiFrame* screen_frame);
