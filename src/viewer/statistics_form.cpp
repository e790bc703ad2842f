#include "viewer/statistics_form.h"

TStatisticsForm* StatisticsForm = nullptr;

TStatisticsForm::TStatisticsForm() : ToolWindow("Local Statistics", 360, 240) {}
void TStatisticsForm::Attach(ip::RasterImage<unsigned short>*, ip::Lut<unsigned short, unsigned short>*, Glimmet*,
                             const std::string*, measurement::ROI*) {}
void TStatisticsForm::Calculate() {}
void TStatisticsForm::SavePlacement(Registrator*) {}
