// What the region words ask of the viewer: the measurement dataset's list
// (add, activate, delete, the two annotations) and the statistics window's
// window. The list and the statistics window implement them, not the main window.
#pragma once

namespace shell {

class RegionOperations {
public:
    virtual ~RegionOperations() = default;
    // Throws std::invalid_argument when the list is full.
    virtual void AddRoi() = 0;
    // An index outside the list leaves no region active; false then.
    virtual bool SetActiveRoi(int index) = 0;
    virtual void DeleteActiveRoi() = 0;
    // Corner codes 0 origin, 1 side, 2 normal, 3 diagonal corner; others name none.
    virtual void ApplyRectAnotationCommand(int corner_a, int xa, int ya, int corner_b, int xb, int yb) = 0;
    virtual void ApplyCircAnotationCommand(int x, int y, int radius) = 0;
};

class StatisticsWindowOperations {
public:
    virtual ~StatisticsWindowOperations() = default;
    // The corners of the bound region's statistics window; nothing without one.
    virtual void ApplyWindowCommand(int x0, int y0, int x1, int y1) = 0;
};

}  // namespace shell
