/*
 * Shows a region on the main display either as an exclusive-or drawing made at once or through a
 * scheduled full repaint, choosing by the state of the current drag.
 */
#include "viewer/display/region_xor.h"

#include <utility>

#include "measurement/roi.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/overlay_drawing.h"
#include "viewer/navigation/navigation.h"

RegionXor::RegionXor(Glimmet* display, const viewer::ViewerCore* core, std::function<bool()> dragging_osd_markers)
    : display_(display), core_(core), dragging_osd_markers_(std::move(dragging_osd_markers)) {}

void RegionXor::DrawRegion(const measurement::ROI& roi) const {
    if (display_ == nullptr || core_ == nullptr) return;
    // Calling an empty std::function throws, so it is tested first; empty counts as no marker
    // drag.
    const bool markers = dragging_osd_markers_ && dragging_osd_markers_();
    if (!viewer::ShowsRegionRubberBand(*core_, markers)) {
        display_->update();
        return;
    }
    overlays::DrawRoiOverlay(roi, display_, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
}

bool RegionXor::DrawsDraggedFrame() const {
    return display_ != nullptr && core_ != nullptr && viewer::ShowsRegionRubberBand(*core_, false);
}
