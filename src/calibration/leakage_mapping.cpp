#include "calibration/leakage_mapping.h"

bool MapPixelLeakage(const ip::RasterImage<unsigned short>&, BadPixelMap*, ubrix::ProgressInterface*,
                     ubrix::MessagingInterface*) {
    return true;
}
