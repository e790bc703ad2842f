#include "calibration/pixel_calibration.h"

bool CalibratePixels(const ip::RasterImage<unsigned short>&, const std::vector<ip::RasterImage<unsigned short>>&,
                     const std::vector<float>&, const ip::RasterImage<unsigned short>&, bool, bool,
                     ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*, ubrix::MessagingInterface*) {
    return false;
}

bool Solve3x3(const float*, const float*, const float*, float*, float*, float*) { return false; }
