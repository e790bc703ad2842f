// The overlay shapes drawn in screen coordinates: rectangle and rotated-frame
// outlines with optional drag handles, circles with an optional centre cross,
// and a line with an arrow head at each end. Pen and brush settings made here
// stay on the canvas.
#pragma once

#include <cstdint>

#include "foundation/roi_frame.h"
#include "platform/canvas.h"

// Outline with the current pen; a degenerate rectangle is a single line.
void DrawRectOutline(platform::Canvas& canvas, platform::CanvasPoint a, platform::CanvasPoint b);

// Sets the pen (mode, style, colour) and a solid white brush, then the outline.
void DrawStyledRect(platform::Canvas& canvas, platform::PenMode mode, platform::Color color,
                    platform::PenStyle style, platform::CanvasPoint a, platform::CanvasPoint b);

// DrawStyledRect plus 7 x 7 handles around a and b when the rectangle is more
// than 6 pixels wide or high.
void DrawStyledRectWithHandles(platform::Canvas& canvas, platform::PenMode mode, platform::Color color,
                               platform::PenStyle style, platform::CanvasPoint a, platform::CanvasPoint b);

// Outline through origin, side corner, diagonal corner and normal corner,
// rounded halves up; a frame without width or height is its diagonal.
void DrawFrameOutline(platform::Canvas& canvas, const RoiFrame& frame);

void DrawStyledFrame(platform::Canvas& canvas, platform::PenMode mode, platform::Color color,
                     platform::PenStyle style, const RoiFrame& frame);

// DrawStyledFrame plus handles around the origin and the diagonal corner.
void DrawStyledFrameWithHandles(platform::Canvas& canvas, platform::PenMode mode, platform::Color color,
                                platform::PenStyle style, const RoiFrame& frame);

// Unfilled circle (clear brush).
void DrawCircle(platform::Canvas& canvas, platform::PenMode mode, platform::Color color, platform::PenStyle style,
                platform::CanvasPoint centre, std::int32_t r);

// DrawCircle plus a solid 7-pixel centre cross when r is more than 12.
void DrawCircleWithCross(platform::Canvas& canvas, platform::PenMode mode, platform::Color color,
                         platform::PenStyle style, platform::CanvasPoint centre, std::int32_t r);

// The line p1-p2 with the current pen and a head of length L at each end;
// on a line of at most 2.5 L the heads sit outside the ends, pointing in.
void DrawDoubleArrow(platform::Canvas& canvas, platform::CanvasPoint p1, platform::CanvasPoint p2, std::int32_t L);
