// The profiler window (mouse mode 3); until its tool arrives it answers help only.
#pragma once

#include <string>

#include "foundation/image.h"
#include "measurement/roi_dataset.h"
#include "viewer/tool_window.h"

class Glimmet;
class Registrator;

// Profiler window (mouse mode 3).
class TProfilerForm : public ToolWindow {
public:
    TProfilerForm();
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope,
                measurement::ROI* roi);
    void Recalculate();
    bool IsOsdShown() const;
    bool ExecuteCommand(const std::string& line, std::string* reply);
    void SavePlacement(Registrator* store);
    void PixelValuesChanged() override { Recalculate(); }
    void EnableWindow(bool on) override { setEnabled(on); }
};

extern TProfilerForm* ProfilerForm;
