// The calibration configuration file: reference images with their target grey
// values, the refresh image and the treatment of bad pixels.
#pragma once

#include <string>
#include <vector>

#include "foundation/messaging_interface.h"

struct CalibrationConfig {
    std::vector<std::string> reference_files;
    std::vector<float> target_grey_values;  // one per reference; -1: estimate it
    std::string refresh_file;
    std::string bad_pixel_map_file;
    bool gain_analysis = false;
    float gain_sigma_factor = 3.0f;
    float local_sigma_factor = 1.0f;
    std::vector<std::string> detection_files;
    float detection_threshold = 0.01f;
    std::string save_map_file;
    bool map_leakage = true;
    float warning_share = 0.1f;
    bool adjust_black = false;
    bool use_2d_order = false;
};

// Reads the configuration from its text; the argument error of a detection
// line and the unknown-key warning go to `messages` (may be null).
CalibrationConfig ParseCalibrationConfig(const std::string& text, ubrix::MessagingInterface* messages);

// Reads the file at `path` (ubrix::io_error when it cannot be read).
CalibrationConfig ReadCalibrationConfig(const char* path, ubrix::MessagingInterface* messages);
