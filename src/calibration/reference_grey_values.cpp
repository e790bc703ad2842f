#include "calibration/reference_grey_values.h"

bool IsUsableTargetGreyValue(float target) { return target >= 0.0f && target <= 65535.0f; }

bool EstimateReferenceGreyValues(const std::vector<ip::RasterImage<unsigned short>>&, std::vector<float>&,
                                 ubrix::ProgressInterface*) {
    return false;
}
