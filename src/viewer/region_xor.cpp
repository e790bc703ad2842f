/*
 * Draws one region in exclusive-or on the scope or schedules a repaint, depending on the main
 * window's drag state.
 */
#include "viewer/region_xor.h"

#include "measurement/roi.h"
#include "viewer/glimmet.h"
#include "viewer/overlays/overlay_drawing.h"
#include "viewer/profiler_form.h"
#include "viewer/viewer_form.h"

void DrawRegionXorOnDisplay(const measurement::ROI& roi) {
    if (ViewerForm == nullptr || ViewerForm->scope == nullptr) return;
    const int drag = ViewerForm->drag_state;
    // Drag state 10 repaints even during a marker drag; state 0 draws only in mouse mode 3.
    const bool rubber = (drag != 0 && drag != 10) ||
                        (drag == 0 && ViewerForm->mouse_mode == 3 && ProfilerForm && ProfilerForm->IsDraggingOsdMarkers());
    if (!rubber) {
        ViewerForm->scope->update();
        return;
    }
    overlays::DrawRoiOverlay(roi, ViewerForm->scope, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
}
