// The regions drawn over the image on the display control's canvas, through
// its zoom and offsets. Every drawer does nothing without a control, a canvas
// or an image, and takes the pen mode, the colour and the two texts (label
// and value; both are empty on the exclusive-or drawings of a drag, so a
// second drawing erases the first). Screen positions are computed wide and
// saturated, so regions far outside the image cannot overflow.
#pragma once

#include <string>
#include <vector>

#include "measurement/roi.h"
#include "platform/canvas.h"
#include "viewer/display/glimmet_model.h"

namespace overlays {

inline constexpr platform::Color kRegionRed = platform::ColorRed;
inline constexpr platform::Color kRegionBlue = platform::ColorBlue;

// The region's current part by its kind; kind none draws nothing.
void DrawRoiOverlay(const measurement::ROI& roi, const GlimmetModel* display, platform::PenMode mode,
                    platform::Color color, const std::string& label, const std::string& value);

// Profile line, its band, end squares, markers with their distance arrow and
// value, the identifier, and in exclusive-or mode two guide lines across it.
void DrawOsd(const measurement::Profile& profile, const GlimmetModel* display, platform::PenMode mode,
             platform::Color color, const std::string& label, const std::string& value);

// Reference and measurement squares, their labels and the line between them.
void DrawOsd(const measurement::PenetroData& data, const GlimmetModel* display, platform::PenMode mode,
             platform::Color color, const std::string& label, const std::string& value);

// The window rectangle with handles and one text above it.
void DrawOsd(const measurement::StatisticsWindow& window, const GlimmetModel* display, platform::PenMode mode,
             platform::Color color, const std::string& label, const std::string& value);

// The rotated rectangle with handles and one text above it.
void Draw(const measurement::Anotation& anotation, const GlimmetModel* display, platform::PenMode mode,
          platform::Color color, const std::string& label, const std::string& value);

// A white circle just inside one in the colour (with a centre cross when no
// text is given) and the text above, right of or below the circle.
void Draw(const measurement::CircAnotation& circle, const GlimmetModel* display, platform::PenMode mode,
          platform::Color color, const std::string& label, const std::string& value);

// One region of the list as drawn on every repaint.
struct RegionCells {
    const measurement::ROI* roi = nullptr;
    const std::string* label = nullptr;  // the ID cell; null: empty
    const std::string* value = nullptr;  // the Value cell; null: empty
};

// Every region in index order: blue in copy mode with its cells as texts;
// the active one red while mark_active, and while dragging as well in
// exclusive-or mode without texts.
template <class GetRegion>
void DrawAllRois(const GlimmetModel* display, int count, int active, bool mark_active, bool dragging,
                 GetRegion&& region_at) {
    if (display == nullptr || display->canvas == nullptr) return;
    static const std::string none;
    const auto Text = [](const std::string* s) -> const std::string& { return s ? *s : none; };
    for (int i = 0; i < count; ++i) {
        const RegionCells cells = region_at(i);
        if (cells.roi == nullptr) continue;
        if (mark_active && i == active) {
            if (dragging)
                DrawRoiOverlay(*cells.roi, display, platform::PenMode::Xor, kRegionRed, none, none);
            else
                DrawRoiOverlay(*cells.roi, display, platform::PenMode::Copy, kRegionRed, Text(cells.label),
                               Text(cells.value));
        } else {
            DrawRoiOverlay(*cells.roi, display, platform::PenMode::Copy, kRegionBlue, Text(cells.label),
                           Text(cells.value));
        }
    }
}

}  // namespace overlays
