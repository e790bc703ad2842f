#include "calibration/calibration_config.h"

CalibrationConfig ParseCalibrationConfig(const std::string&, ubrix::MessagingInterface*) { return {}; }

CalibrationConfig ReadCalibrationConfig(const char*, ubrix::MessagingInterface*) { return {}; }
