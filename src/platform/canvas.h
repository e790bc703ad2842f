// A drawing surface with a pen, a brush and a current position, following the
// Windows GDI pixel rules the overlays rely on (see Canvas below).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A colour value in the Windows layout 0x00BBGGRR, so red is 255 and white 16777215.
using Color = std::uint32_t;

inline constexpr Color ColorBlack = 0x000000;
inline constexpr Color ColorRed = 0x0000FF;
inline constexpr Color ColorLime = 0x00FF00;
inline constexpr Color ColorBlue = 0xFF0000;
inline constexpr Color ColorYellow = 0x00FFFF;
inline constexpr Color ColorWhite = 0xFFFFFF;

constexpr Color RgbColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
constexpr std::uint8_t RedOf(Color c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GreenOf(Color c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(Color c) { return std::uint8_t((c >> 16) & 0xFF); }

// How the pen combines with what is already on the surface.
enum class PenMode {
    Copy,    // the pen colour
    Xor,     // pen colour XOR surface; drawing twice restores the surface
    NotXor,  // NOT (pen colour XOR surface)
    Not,     // NOT surface, whatever the pen colour
};

// Dash patterns of the Windows cosmetic pens.
enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };

// Solid: shapes are filled and the gaps of styled pens are painted in the
// brush colour. Clear: nothing is filled and pen gaps stay transparent.
enum class BrushStyle { Solid, Clear };

struct CanvasPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const CanvasPoint&) const = default;
};

// A box of canvas pixels: left and top inside, right and bottom outside.
// The default box is the whole plane.
struct CanvasRect {
    std::int32_t left = INT32_MIN;
    std::int32_t top = INT32_MIN;
    std::int32_t right = INT32_MAX;
    std::int32_t bottom = INT32_MAX;
    bool operator==(const CanvasRect&) const = default;
};

struct Pen {
    PenMode mode = PenMode::Copy;
    PenStyle style = PenStyle::Solid;
    Color color = ColorBlack;
    std::int32_t width = 1;
    bool operator==(const Pen&) const = default;
};

struct Brush {
    Color color = ColorWhite;
    BrushStyle style = BrushStyle::Solid;
    bool operator==(const Brush&) const = default;
};

// Pixel rules of every implementation:
// - A line from a to b covers a and not b; a line of zero length covers nothing.
//   Polyline(p0..pn) covers the same pixels as MoveTo(p0) followed by LineTo of
//   the others, and leaves the current position alone.
// - Rectangle and Ellipse take a bounding box whose right and bottom edge are
//   outside the shape: (0, 0, 10, 10) covers columns and rows 0 to 9. The
//   outline is drawn with the pen, the inside filled with a solid brush.
// - With a solid brush the gaps of a dashed or dotted pen show the brush
//   colour (Windows' opaque background mode); with a clear brush they stay.
// - Text is placed by its top-left corner in the font colour; with a solid
//   brush its box is filled with the brush colour first (opaque background).
//   A surface without text support measures every text as 0 x 0 and draws none.
// - Polygon closes the outline and fills the inside with a solid brush.
// The pen and brush settings stay until they are changed.
class Canvas {
public:
    virtual ~Canvas() = default;

    // The pixels a drawing can still change (the surface, or the part being
    // painted): a shape wholly outside may be left out, to the same result.
    virtual CanvasRect Bounds() const { return {}; }

    Pen pen;
    Brush brush;

    void MoveTo(std::int32_t x, std::int32_t y) { position_ = {x, y}; }
    void LineTo(std::int32_t x, std::int32_t y);
    CanvasPoint PenPosition() const { return position_; }

    virtual void Polyline(const std::vector<CanvasPoint>& points);
    virtual void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    virtual void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    // The outline only, with the pen, on surfaces that cannot fill.
    virtual void Polygon(const std::vector<CanvasPoint>& points);

    Color font_color = ColorBlack;
    virtual void TextOut(std::int32_t x, std::int32_t y, const std::string& text);
    virtual std::int32_t TextWidth(const std::string& text);
    virtual std::int32_t TextHeight(const std::string& text);

protected:
    virtual void DrawLine(CanvasPoint from, CanvasPoint to) = 0;

private:
    CanvasPoint position_;
};

}  // namespace platform
