#include "shell/help_text.h"

namespace shell {
namespace {

struct Entry {
    const char* word;
    const char* synopsis;
};

struct Section {
    const char* heading;
    const Entry* entries;
    std::size_t count;
};

std::string Lines(const Entry* entries, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "#   ";
        text += entries[i].word;
        text += entries[i].synopsis;
    }
    return text;
}

constexpr const char* kNl = "\r\n";

const Entry kImageIo[] = {
    {"clear", " - clear Vuma! (close image)\r\n"},
    {"acquire", " - acquire image via TWAIN interface\r\n"},
    {"load_image", " <filename>\r\n"},
    {"load_dataset", " <filename>\r\n"},
    {"load", " <filename> - load either a dataset or an image\r\n"},
    {"load_mask", " <filename> - load binary mask overlay\r\n"},
    {"enable_mask", " <true|false> - show/hide overlay mask\r\n"},
    {"discard_mask", " - discard currect overlay mask\r\n"},
    {"save_image_as", " <filename> <format>\r\n"},
    {"save_dataset_as", " <filename>\r\n"},
    {"set_pixelsize", " <pixelsize>\r\n"},
    {"set_basicspatialresolution", " <basic_spatial_resolution>\r\n"},
    {"adjust_pixels", " <configfilename>\r\n"},
};

const Entry kLut[] = {
    {"load_lut", " <filename>\r\n"},
    {"reset_lut", kNl},
    {"apply_lut", kNl},
    {"pixel_arithmetics",
     " [add|substract|multiply|divide|min|max|difference] [scalar|image|random] <2nd operand> "
     "[<normalization_scale> [<normalization_offset>]]\r\n"},
};

// Without the first entry, which follows the heading directly.
const Entry kZoomRest[] = {
    {"zoom_in", kNl},
    {"zoom_out", kNl},
    {"fittoview", kNl},
    {"pan", " <dx> <dy>\r\n"},
    {"pan3d", " <dx> <dy> <zoom_factor>\r\n"},
    {"goto", " <x> <y>\r\n"},
};

const Entry kLevers[] = {
    {"reset_levers", kNl},
    {"optimize_full", kNl},
    {"optimize_view", kNl},
    {"optimize_win", " <winstart_x> <winstart_y> <winend_x> <winend_y>\r\n"},
    {"set_black_point", " <gv>\r\n"},
    {"set_white_point", " <gv>\r\n"},
    {"set_gamma", " <gamma>\r\n"},
    {"set_black_white_gamma", " <gv> <gv> <gamma>\r\n"},
    {"set_negative_representation", " true|false|on|off|1|0\r\n"},
    {"set_latitude_warning", " true|false|on|off|1|0\r\n"},
};

constexpr const char* kMaskFilter =
    " <filename>  [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n";

const Entry kFiltering[] = {
    {"execute_batch", " <filename>\r\n"},
    {"convolve", " <filename>\r\n"},
    {"running_mean",
     " <win_x_size> <win_y_size> [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n"},
    {"running_maskmean", kMaskFilter},
    {"running_median",
     " <win_x_size> <win_y_size>  [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n"},
    {"running_maskmedian", kMaskFilter},
    {"pseudoplast", " <dx> <dy>\r\n"},
    {"bessel_fft",
     "<dimensions (1|2)> lowpass|highpass|highboost <filtersize> <highpass_scale>|<highboost_boost> "
     "<highpass_offset>\r\n"},
    {"enhance_details", kNl},
    {"extract_details", kNl},
    {"isoadaptive_details", kNl},
    {"anisoadaptive_details", kNl},
    {"los_removal",
     " <type> <polarity> <min_spot_size> <bkg_size> <threshold> <detect_only (1|0)> <restoration_basis>\r\n"},
};

const Entry kMorphology[] = {
    {"erode", kNl},
    {"dilate", kNl},
};

const Entry kGeometry[] = {
    {"rotate_180", kNl},
    {"rotate_90cw", kNl},
    {"rotate_90ccw", kNl},
    {"flip_horizontal", kNl},
    {"flip_vertical", kNl},
    {"sizeinfo", kNl},
    {"crop", " <winstart_x> <winstart_y> <winend_x> <winend_y>\r\n"},
    {"resize", " <x_factor> <y_factor> <reduce_method> <enlarge_method>\r\n"},
};

const Entry kRoi[] = {
    {"add_roi", kNl},
    {"activate_roi", " <roi_number>\r\n"},
    {"change_tool", " <tool_code>\r\n"},
    {"del_active_roi", kNl},
};

const Entry kStatistics[] = {
    {"statistics_win", " <winstart_x> <winstart_y> <winend_x> <winend_y>\r\n"},
};
const Entry kRectAnotation[] = {
    {"rect_anotation_win",
     "<what1 (0|1|2|3)> <value1_x> <value1_y> [<what2 (0|1|2|3)> <value2_x> <value2_y>]\r\n"},
};
const Entry kCircAnotation[] = {
    {"circ_anotation_win", "<centre_x> <centre_y> <radius>\r\n"},
};

const Entry kProfiler[] = {
    {"profile_startend", " <start_x> <start_y> <end_x> <end_y>\r\n"},
    {"profile_width", " <width>\r\n"},
    {"profile_smooth", " <winsize>\r\n"},
    {"profile_derivative", " true|false|on|off|1|0\r\n"},
    {"profile_fourier", " true|false|on|off|1|0\r\n"},
    {"profile_sub_trend", " true|false|on|off|1|0\r\n"},
    {"profile_integration", " true|false|on|off|1|0\r\n"},
    {"profile_logy", " true|false|on|off|1|0\r\n"},
    {"profile_osd", " true|false|on|off|1|0\r\n"},
    {"profile_markers", " <marker_a> <marker_b>\r\n"},
    {"profile_automation", " 0|1|2|3|4|5|6\r\n"},
};

const Entry kPenetrameter[] = {
    {"penetrameter_mue", " <effective_linear_absorption_k> [<absorption_k_precision>]\r\n"},
    {"penetrameter_mue_estimation", " true|false\r\n"},
    {"penetrameter_geometry", " <ref_x> <ref_y> <ref_size> <mes_x> <mes_y> <mes_size>\r\n"},
    {"penetrameter_ref_th", " <thickness_at_ref_point> [ref_thickness_precision]\r\n"},
    {"penetrameter_mes_th", " <thickness_at_mes_point> [mes_thickness_precision]\r\n"},
    {"penetrameter_osd", " true|false\r\n"},
};

template <std::size_t N>
std::string Block(const char* heading, const Entry (&entries)[N]) {
    return heading + Lines(entries, N);
}

}  // namespace

const std::string& ProfilerHelpSection() {
    static const std::string text = Block("\r\n# Profiling:\r\n", kProfiler);
    return text;
}

const std::string& PenetrameterHelpSection() {
    static const std::string text = Block("\r\n# Densitometry (penetrameter):\r\n", kPenetrameter);
    return text;
}

std::string BuildHelpText(const std::string& profiler_section, const std::string& penetrameter_section) {
    std::string text = "\r\n# Available commands are:\r\n";
    text += "#  exit|quit - exit from remote shell, i.e. break connection to Vuma! (only meaningful for telnet "
            "interface / remote controller)\r\n";
    text += "#  close - close Vuma! itself\r\n";
    text += Block("\r\n# Image Input, Output, Description:\r\n", kImageIo);
    text += Block("\r\n# LUT and other local transformations:\r\n", kLut);
    // This heading ends with the line prefix itself, so its first entry gets no second one.
    text += "\r\n# Zooming/Panning:\r\n#   zoom_to <zoomfactor>\r\n";
    text += Lines(kZoomRest, std::size(kZoomRest));
    text += Block("\r\n# Brigtness/Contrast/Gamma ajustments:\r\n", kLevers);
    text += Block("\r\n# Filtering:\r\n", kFiltering);
    text += Block("\r\n# Morphological operations (binary):\r\n", kMorphology);
    text += Block("\r\n# Geometry transforms:\r\n", kGeometry);
    text += Block("\r\n# ROI management:\r\n", kRoi);
    text += profiler_section;
    text += penetrameter_section;
    text += Block("\r\n# Statistic window:\r\n", kStatistics);
    text += Block("\r\n# Rectangular anotation:\r\n", kRectAnotation);
    text += Block("\r\n# Circular anotation:\r\n", kCircAnotation);
    return text;
}

}  // namespace shell
