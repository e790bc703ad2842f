#include "shell/help_text.h"

#include "shell/command_interpreter.h"

namespace shell {
namespace {

struct Entry {
    const char* word;
    const char* synopsis;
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

namespace {

// The interpreter's rows of one section, in table order.
std::string RowsOf(const char* heading, HelpSection section) {
    std::string text = heading;
    for (const CommandRow& row : CommandRows()) {
        if (row.help != section) continue;
        text += "#   ";
        text += row.word;
        text += row.synopsis;
    }
    return text;
}

}  // namespace

std::string BuildHelpText(const std::string& profiler_section, const std::string& penetrameter_section) {
    std::string text = "\r\n# Available commands are:\r\n";
    text += "#  exit|quit - exit from remote shell, i.e. break connection to Vuma! (only meaningful for telnet "
            "interface / remote controller)\r\n";
    for (const CommandRow& row : CommandRows()) {
        if (row.help != HelpSection::Top) continue;
        text += "#  ";
        text += row.word;
        text += row.synopsis;
    }
    text += RowsOf("\r\n# Image Input, Output, Description:\r\n", HelpSection::ImageIo);
    text += RowsOf("\r\n# LUT and other local transformations:\r\n", HelpSection::Lut);
    text += RowsOf("\r\n# Zooming/Panning:\r\n", HelpSection::Zoom);
    text += RowsOf("\r\n# Brigtness/Contrast/Gamma ajustments:\r\n", HelpSection::Levers);
    text += RowsOf("\r\n# Filtering:\r\n", HelpSection::Filtering);
    text += RowsOf("\r\n# Morphological operations (binary):\r\n", HelpSection::Morphology);
    text += RowsOf("\r\n# Geometry transforms:\r\n", HelpSection::Geometry);
    text += RowsOf("\r\n# ROI management:\r\n", HelpSection::Roi);
    text += profiler_section;
    text += penetrameter_section;
    text += RowsOf("\r\n# Statistic window:\r\n", HelpSection::Statistics);
    text += RowsOf("\r\n# Rectangular anotation:\r\n", HelpSection::RectAnotation);
    text += RowsOf("\r\n# Circular anotation:\r\n", HelpSection::CircAnotation);
    return text;
}

}  // namespace shell
