#include "calibration/calibration_detection.h"

bool DetectBadPixelsByCalibration(const std::vector<ip::RasterImage<unsigned short>>&, const std::vector<float>&,
                                  const ip::RasterImage<unsigned short>&, bool,
                                  const std::vector<ip::RasterImage<unsigned short>>&, float, BadPixelMap*,
                                  ubrix::ProgressInterface*, ubrix::MessagingInterface*) {
    return false;
}
