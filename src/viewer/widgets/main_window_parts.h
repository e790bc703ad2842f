// What a tool window may use of the main window, handed to it by the program
// when it makes the window: the window it opens beside, the display it repaints and draws on in
// exclusive-or, the mouse mode it reads and sets, the pixel size and the
// command road its lines take. The main window, the drawing and the road
// outlive every tool window that holds these.
#pragma once

#include <functional>

#include "foundation/mouse_mode.h"

class Glimmet;
class QWidget;
class RegionXor;
namespace viewer {
class CommandRoad;
}

struct MainWindowParts {
    QWidget* main_window = nullptr;
    Glimmet* display = nullptr;
    // Null: nothing is drawn in exclusive-or.
    const RegionXor* region_xor = nullptr;
    // The main window's tool.
    std::function<viewer::MouseMode()> mouse_mode;
    std::function<void(viewer::MouseMode)> set_mouse_mode;
    // mm, 0 when not given.
    std::function<float()> pixel_size_mm;
    viewer::CommandRoad* road = nullptr;
};
