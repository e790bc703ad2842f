// A region drawn in exclusive-or on the main window's display, for the tool
// windows' erase, change and redraw.
#pragma once

namespace measurement {
struct ROI;
}

// While the display shows the dragged region in exclusive-or (a region drag
// or a marker drag is under way) the region is drawn so, red and without
// texts, and a second call erases it. Otherwise the display is repainted,
// which draws every region afresh: the same picture after the change.
void DrawRegionXorOnDisplay(const measurement::ROI& roi);
