#include "calibration/gain_analysis.h"

bool DetectBadPixelsByGain(const std::vector<ip::RasterImage<unsigned short>>&, const std::vector<float>&, float,
                           float, BadPixelMap*, ubrix::ProgressInterface*) {
    return false;
}
