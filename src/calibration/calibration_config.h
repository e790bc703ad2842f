// The calibration configuration file: reference images with their target grey
// values, the refresh image and the treatment of bad pixels.
#pragma once

#include <istream>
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

    bool operator==(const CalibrationConfig&) const = default;
};

// Reads the configuration line by line (whole lines; a CR before the LF
// belongs to the line end). The argument error of a detection line and the
// unknown-key warning go to `messages` (may be null); reading goes on.
// A line beyond the text-line cap or a failing stream: ubrix::io_error.
CalibrationConfig ParseCalibrationConfig(std::istream& in, ubrix::MessagingInterface* messages);
CalibrationConfig ParseCalibrationConfig(const std::string& text, ubrix::MessagingInterface* messages);

// Reads the file at `path` (ubrix::io_error when it is no readable regular file).
CalibrationConfig ReadCalibrationConfig(const char* path, ubrix::MessagingInterface* messages);

// The folder of the configuration path, up to and including its last '/' or
// '\' ("" when there is none).
std::string ConfigurationFolder(const std::string& config_path);

// Where a name of the file is found: an absolute name as it stands, any other
// after the folder; a name with '\' as written, else with '/'.
std::string ConfigurationFileName(const std::string& folder, const std::string& name);
