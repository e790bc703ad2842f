#include "viewer/display/region_xor.h"

#include <utility>

#include "measurement/roi.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/overlay_drawing.h"
#include "viewer/navigation/navigation.h"

namespace {

RegionXorParts& Parts() {
    static RegionXorParts parts;
    return parts;
}

}  // namespace

void SetRegionXorParts(RegionXorParts parts) { Parts() = std::move(parts); }

void DrawRegionXorOnDisplay(const measurement::ROI& roi) {
    const RegionXorParts& parts = Parts();
    if (parts.scope == nullptr || parts.core == nullptr) return;
    const bool markers = parts.dragging_osd_markers && parts.dragging_osd_markers();
    if (!viewer::ShowsRegionRubberBand(*parts.core, markers)) {
        parts.scope->update();
        return;
    }
    overlays::DrawRoiOverlay(roi, parts.scope, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
}

bool DisplayDrawsDraggedFrameInXor() {
    const RegionXorParts& parts = Parts();
    return parts.scope != nullptr && parts.core != nullptr && viewer::ShowsRegionRubberBand(*parts.core, false);
}
