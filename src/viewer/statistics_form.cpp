/*
 * Holds what the statistics window works on: the image, its value table, the display, the file
 * name and the index of the bound region. Attach and SetRoi both store the new binding before they
 * call Calculate, so it runs with the current one.
 */
#include "viewer/statistics_form.h"

TStatisticsForm* StatisticsForm = nullptr;

TStatisticsForm::TStatisticsForm(roi_list::RegionAccess& regions)
    : ToolWindow("Local Statistics", 360, 240), regions_(regions) {}

// Only the pointers are stored; nothing is copied or owned here.
void TStatisticsForm::Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut,
                             Glimmet* scope, const std::string* image_file_name) {
    image_ = image;
    lut_ = lut;
    scope_ = scope;
    image_file_name_ = image_file_name;
    Calculate();
}

void TStatisticsForm::SetRoi(int index) {
    roi_index_ = index;
    Calculate();
}

void TStatisticsForm::Calculate() {}
void TStatisticsForm::SavePlacement(Registrator*) {}
void TStatisticsForm::ApplyWindowCommand(int, int, int, int) {}
void TStatisticsForm::SetWindow(int, int, int, int) {}
void TStatisticsForm::SetWindowStart(int, int) {}
void TStatisticsForm::SetWindowEnd(int, int) {}
