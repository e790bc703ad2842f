// The profiler window (mouse mode 3); until its tool arrives it answers help only.
#pragma once

#include <string>

#include "foundation/image.h"
#include "viewer/tool_window.h"

class Glimmet;
class Registrator;
namespace roi_list {
class RegionAccess;
}

// Profiler window (mouse mode 3). The bound region is an index into the
// region list, resolved through regions at every access.
class TProfilerForm : public ToolWindow {
public:
    explicit TProfilerForm(roi_list::RegionAccess& regions);
    // The main window's image, value LUT and display, for the program's life.
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope);
    // Binds region index (-1: none), then recalculates.
    void SetRoi(int index);
    void Recalculate();
    bool IsOsdShown() const;
    bool ExecuteCommand(const std::string& line, std::string* reply);
    void SavePlacement(Registrator* store);
    void PixelValuesChanged() override { Recalculate(); }
    void EnableWindow(bool on) override { setEnabled(on); }

    // The plot mouse: markers as sample positions.
    void SetMarkers(float a, float b);
    // The image mouse, in image pixels: the line, or one of its ends.
    void SetStartEnd(int x0, int y0, int x1, int y1);
    void MoveStart(int x, int y);
    void MoveEnd(int x, int y);
    // While true the main window draws the active region in XOR without texts.
    bool IsDraggingOsdMarkers() const;

protected:
    roi_list::RegionAccess& regions_;
    int roi_index_ = -1;
    ip::RasterImage<unsigned short>* image_ = nullptr;
    ip::Lut<unsigned short, unsigned short>* lut_ = nullptr;
    Glimmet* scope_ = nullptr;
};

extern TProfilerForm* ProfilerForm;
