// The densitometry (penetrameter) window (mouse mode 4); until its tool arrives it answers help only.
#pragma once

#include <string>

#include "foundation/image.h"
#include "viewer/tool_window.h"

class Glimmet;
class Registrator;
namespace roi_list {
class RegionAccess;
}

// Densitometry (penetrameter) window (mouse mode 4). The bound region is an
// index into the region list, resolved through regions at every access.
class TPenetrameterForm : public ToolWindow {
public:
    explicit TPenetrameterForm(roi_list::RegionAccess& regions);
    // The main window's image, value LUT and display, for the program's life.
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope);
    // Binds region index (-1: none), then recalculates.
    void SetRoi(int index);
    void Recalculate();
    bool ExecuteCommand(const std::string& line, std::string* reply);
    void SavePlacement(Registrator* store);
    void PixelValuesChanged() override { Recalculate(); }
    void EnableWindow(bool on) override { setEnabled(on); }

    // The image mouse, in image pixels: both square centres, or one of them.
    void SetGeometry(int ref_x, int ref_y, int mes_x, int mes_y);
    void MoveReference(int x, int y);
    void MoveMeasurement(int x, int y);

    float default_attenuation_k = 0;
    float default_attenuation_k_precision = -1;

protected:
    roi_list::RegionAccess& regions_;
    int roi_index_ = -1;
    ip::RasterImage<unsigned short>* image_ = nullptr;
    ip::Lut<unsigned short, unsigned short>* lut_ = nullptr;
    Glimmet* scope_ = nullptr;
};

extern TPenetrameterForm* PenetrameterForm;
