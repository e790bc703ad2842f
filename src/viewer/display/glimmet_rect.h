// A rectangle of the view in screen pixels: left, top inclusive, right, bottom
// exclusive, the layout of the image rectangles and of the tools' rectangles.
#pragma once

#include <algorithm>

struct GlimmetRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return left >= right || top >= bottom; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const GlimmetRect&) const = default;
};

// The larger left and top, the smaller right and bottom.
inline GlimmetRect Intersect(const GlimmetRect& a, const GlimmetRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
