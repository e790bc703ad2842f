// The window statistics window (mouse mode 5).
#pragma once

#include <string>

#include "foundation/image.h"
#include "shell/region_operations.h"
#include "viewer/tool_window.h"

class Glimmet;
class Registrator;
namespace roi_list {
class RegionAccess;
}

// Window statistics (mouse mode 5). The bound region is an index into the
// region list, resolved through regions at every access.
class TStatisticsForm : public ToolWindow, public shell::StatisticsWindowOperations {
public:
    explicit TStatisticsForm(roi_list::RegionAccess& regions);
    // The main window's image, value LUT, display and image file name, for the program's life.
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope,
                const std::string* image_file_name);
    // Binds region index (-1: none), then calculates.
    void SetRoi(int index);
    void Calculate();
    void SavePlacement(Registrator* store);
    void PixelValuesChanged() override { Calculate(); }
    void EnableWindow(bool on) override { setEnabled(on); }

    // The shell side of statistics_win: stores the corners as given.
    void ApplyWindowCommand(int x0, int y0, int x1, int y1) override;
    // The image mouse, in image pixels: the window, or one of its corners.
    void SetWindow(int x0, int y0, int x1, int y1);
    void SetWindowStart(int x, int y);
    void SetWindowEnd(int x, int y);

protected:
    roi_list::RegionAccess& regions_;
    int roi_index_ = -1;
    ip::RasterImage<unsigned short>* image_ = nullptr;
    ip::Lut<unsigned short, unsigned short>* lut_ = nullptr;
    Glimmet* scope_ = nullptr;
    const std::string* image_file_name_ = nullptr;
};

extern TStatisticsForm* StatisticsForm;
