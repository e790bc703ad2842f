// The densitometry (penetrameter) window (mouse mode 4); until its tool arrives it answers help only.
#pragma once

#include <string>

#include "foundation/image.h"
#include "measurement/roi_dataset.h"
#include "viewer/tool_window.h"

class Glimmet;
class Registrator;

// Densitometry (penetrameter) window (mouse mode 4).
class TPenetrameterForm : public ToolWindow {
public:
    TPenetrameterForm();
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope,
                measurement::ROI* roi);
    void Recalculate();
    bool ExecuteCommand(const std::string& line, std::string* reply);
    void SavePlacement(Registrator* store);
    void PixelValuesChanged() override { Recalculate(); }
    void EnableWindow(bool on) override { setEnabled(on); }

    float default_attenuation_k = 0;
    float default_attenuation_k_precision = -1;
};

extern TPenetrameterForm* PenetrameterForm;
