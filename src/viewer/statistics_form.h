// The window statistics window (mouse mode 5).
#pragma once

#include <string>

#include "foundation/image.h"
#include "measurement/roi_dataset.h"
#include "viewer/tool_window.h"

class Glimmet;
class Registrator;

// Window statistics (mouse mode 5).
class TStatisticsForm : public ToolWindow {
public:
    TStatisticsForm();
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope,
                const std::string* image_file_name, measurement::ROI* roi);
    void Calculate();
    void SavePlacement(Registrator* store);
    void PixelValuesChanged() override { Calculate(); }
    void EnableWindow(bool on) override { setEnabled(on); }
};

extern TStatisticsForm* StatisticsForm;
