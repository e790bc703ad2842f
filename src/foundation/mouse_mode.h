// The main window's tool. The command language stores it as its number
// (change_tool N); inside the code it is this enum. It sits below the viewer
// because the command words and the regions' kinds name tools too.
#pragma once

namespace viewer {

enum class MouseMode : int {
    Panning = 1,
    HistogramOptimization = 2,
    Profiler = 3,
    Densitometry = 4,
    Statistics = 5,
    RectAnotation = 6,
    CircAnotation = 7,
    Cropping = 8,
};

// The mode of a number, false for one outside 1..8.
inline bool MouseModeOf(int code, MouseMode* mode) {
    if (code < 1 || code > 8) return false;
    *mode = static_cast<MouseMode>(code);
    return true;
}
inline int MouseModeCode(MouseMode mode) { return static_cast<int>(mode); }

}  // namespace viewer
