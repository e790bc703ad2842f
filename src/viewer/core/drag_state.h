// What a press on the display drags until its release (ViewerCore::drag_state).
#pragma once

namespace viewer {

enum class DragState : int {
    None,
    FirstHandle,   // profile start, window first corner, frame origin
    SecondHandle,  // profile end, window second corner, frame diagonal corner; a new region's free end
    Move,          // the whole object
    ReferenceSquare,
    MeasurementSquare,
    CircleCentre,
    CircleRim,
    FrameSideCorner,
    FrameNormalCorner,
    Pan,
};

}  // namespace viewer
