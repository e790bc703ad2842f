#include "calibration/calibrate_by_configuration.h"

void CalibrateByConfiguration(const ip::RasterImage<unsigned short>&, const char*, ip::RasterImage<unsigned short>*,
                              ubrix::ProgressInterface*, ubrix::MessagingInterface*) {}
