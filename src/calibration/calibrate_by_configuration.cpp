#include "calibration/calibrate_by_configuration.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "calibration/calibration_config.h"
#include "calibration/calibration_detection.h"
#include "calibration/gain_analysis.h"
#include "calibration/leakage_mapping.h"
#include "calibration/pixel_calibration.h"
#include "calibration/reference_grey_values.h"
#include "foundation/exceptions.h"
#include "foundation/interruption_noting_progress.h"
#include "image_input/load_image.h"
#include "image_output/tiff_writer.h"
#include "platform/c_locale.h"
#include "processing/bad_pixels.h"

namespace {

using Image = ip::RasterImage<unsigned short>;

// The files of one run, as they are found on disk.
struct RunFiles {
    std::vector<std::string> references;
    std::string refresh;
    std::string map;
    std::vector<std::string> detections;
    std::string save_map;
};

RunFiles ResolveFiles(const CalibrationConfig& config, const std::string& folder) {
    const auto resolve = [&folder](const std::string& name) {
        return name.empty() ? std::string() : ConfigurationFileName(folder, name);
    };
    RunFiles files;
    for (const std::string& name : config.reference_files) files.references.push_back(resolve(name));
    files.refresh = resolve(config.refresh_file);
    files.map = resolve(config.bad_pixel_map_file);
    for (const std::string& name : config.detection_files) files.detections.push_back(resolve(name));
    files.save_map = resolve(config.save_map_file);
    return files;
}

// A detected map is saved over nothing this run reads: the configuration, a
// reference, the refresh image or a detection image, under any spelling.
void RefuseMapOverInput(const CalibrationConfig& config, const RunFiles& files, const std::string& config_path) {
    const bool detects = config.gain_analysis || !config.detection_files.empty();
    if (files.save_map.empty() || !files.map.empty() || !detects) return;
    std::vector<std::string> inputs{config_path};
    inputs.insert(inputs.end(), files.references.begin(), files.references.end());
    if (!files.refresh.empty()) inputs.push_back(files.refresh);
    inputs.insert(inputs.end(), files.detections.begin(), files.detections.end());
    for (const std::string& input : inputs) {
        std::error_code error;
        if (std::filesystem::equivalent(files.save_map, input, error))
            throw std::invalid_argument("The bad pixel map would overwrite " + input +
                                        ", an input file of this calibration.");
    }
}

// A run reads many files: a failure to read one says which, after the standard text.
template <typename Read>
auto NamingTheFile(const std::string& path, Read read) {
    try {
        return read();
    } catch (const ubrix::io_error& e) {
        throw ubrix::io_error(std::string(e.what()) + ": \"" + path + "\"");
    }
}

template <typename T>
void LoadNamed(const std::string& path, ip::RasterImage<T>* image) {
    NamingTheFile(path, [&] { LoadImage<T>(path.c_str(), image, nullptr); });
}

std::vector<Image> LoadImages(const std::vector<std::string>& names) {
    std::vector<Image> images(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) LoadNamed(names[i], &images[i]);
    return images;
}

void MakeEmpty(Image* image) { image->clear(); }

// The share of non-zero codes above which the detectors are thought too sensitive.
void WarnOfManyBadPixels(const BadPixelMap& map, float warning_share, ubrix::MessagingInterface* messages) {
    std::uint64_t bad = 0;
    for (const unsigned char code : map.data) bad += code != 0;
    const double share = double(bad) / double(map.data.size());
    if (share <= double(warning_share) || !messages) return;
    const std::string text = ubrix::FormatC(
        "The percentage of bad pixels detected in the image exceeds %.1f%%.\nYou may want to reduce the sensetivity of "
        "bad pixels detectors or change the warning threshold in the calibration configuration file.",
        double(warning_share) * 100);
    messages->Warning(text.c_str());
}

// The bad-pixel map of the configured detectors, saved where the
// configuration asks and warned of when it marks many. False when a
// detector was stopped.
bool DetectBadPixels(const CalibrationConfig& config, const RunFiles& files, const std::vector<Image>& references,
                     const std::vector<float>& targets, const Image& refresh, BadPixelMap* map,
                     ubrix::ProgressInterface* progress, ubrix::MessagingInterface* messages) {
    if (config.gain_analysis &&
        !DetectBadPixelsByGain(references, targets, config.gain_sigma_factor, config.local_sigma_factor, map,
                               progress))
        return false;
    if (!config.detection_files.empty()) {
        const std::vector<Image> detections = LoadImages(files.detections);
        if (!DetectBadPixelsByCalibration(references, targets, refresh, config.use_2d_order, detections,
                                          config.detection_threshold, map, progress, messages))
            return false;
    }
    if (map->empty()) return true;
    if (!files.save_map.empty()) {
        const int rect[4] = {0, 0, int(map->width), int(map->height)};
        SaveTIFF<unsigned char>(*map, files.save_map.c_str(), 0, 5, rect, nullptr, nullptr);
    }
    WarnOfManyBadPixels(*map, config.warning_share, messages);
    return true;
}

}  // namespace

bool CalibrateByConfiguration(const Image& source, const char* config_path, Image* destination,
                              ubrix::ProgressInterface* window, ubrix::MessagingInterface* messages) {
    if (!config_path || !destination) return false;
    if (source.empty()) {
        MakeEmpty(destination);
        return true;
    }
    // The reports' answers tell whether the run was stopped: the offset
    // correction ends early on a stop without saying so, and the leakage
    // mapping and the bad-pixel correction run on after one.
    ubrix::InterruptionNotingProgress noting(window);
    ubrix::ProgressInterface* const progress = noting.Sink();
    const CalibrationConfig config =
        NamingTheFile(config_path, [&] { return ReadCalibrationConfig(config_path, messages); });
    const RunFiles files = ResolveFiles(config, ConfigurationFolder(config_path));
    RefuseMapOverInput(config, files, config_path);

    std::vector<Image> references = LoadImages(files.references);
    Image refresh;
    if (!files.refresh.empty()) LoadNamed(files.refresh, &refresh);
    // Before any detector: a detector would otherwise meet these first and
    // end the run without saying why.
    CheckCalibrationImages(source, references, refresh);

    std::vector<float> targets = config.target_grey_values;
    if (!EstimateReferenceGreyValues(references, targets, progress)) {
        MakeEmpty(destination);
        return false;
    }

    BadPixelMap map;
    if (!files.map.empty()) {
        LoadNamed(files.map, &map);  // a given map is used whatever it holds
    } else if (!DetectBadPixels(config, files, references, targets, refresh, &map, progress, messages)) {
        return false;
    }

    if (!CalibratePixels(source, references, targets, refresh, config.adjust_black, config.use_2d_order, destination,
                         progress, messages)) {
        MakeEmpty(destination);
        return false;
    }
    if (config.map_leakage) MapPixelLeakage(*destination, &map, progress, messages);
    CorrectBadPixels(*destination, map, 7, progress, messages);
    return !noting.Interrupted();
}
