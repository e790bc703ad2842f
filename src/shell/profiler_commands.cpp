/*
 * Reads the arguments of the profile words and hands them to the profiler through one Apply call
 * per line. The table gives each word its help tail and handler, and both the row list and the
 * help section are drawn from it. Bad input throws std::invalid_argument before the Apply call, so
 * the profile keeps its values.
 */
#include "shell/profiler_commands.h"

#include <stdexcept>

#include "foundation/constants.h"
#include "shell/command_args.h"

namespace shell {

const char* const kInvalidWidthSpecified = "Invalid width specified.";
const char* const kInvalidSmoothIntervalSpecified = "Invalid smooth interval specified.";
// Shared by the end points, the switches, the markers and the automation mode; width and smoothing
// have texts of their own.
const char* const kInvalidArgumentSpecified = "Invalid argument specified.";

namespace {

void StartEnd(ProfilerOperations& profiler, const std::string& args) {
    // Coordinates that are not given are handed on as UndefinedInt: "10 20" passes a start point
    // and an undefined end.
    int v[4] = {UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt};
    ScanFiniteInts(args, v, kInvalidArgumentSpecified);
    profiler.ApplyStartEnd(v[0], v[1], v[2], v[3]);
}

void Width(ProfilerOperations& profiler, const std::string& args) {
    // Starts below the valid range, so a missing width is refused like a typed 0.
    int width = 0;
    ScanFiniteInts(args, {&width, 1}, kInvalidWidthSpecified);
    // The fields' own limit: a wider line would build a grid of gigabytes.
    if (width < 1 || width > kMaxProfileWidth) throw std::invalid_argument(kInvalidWidthSpecified);
    profiler.ApplyWidth(std::uint16_t(width));
}

void Smooth(ProfilerOperations& profiler, const std::string& args) {
    int window = 0;
    ScanFiniteInts(args, {&window, 1}, kInvalidSmoothIntervalSpecified);
    // Only the lower bound is tested, and a missing number stays 0 and fails it. 70000 passes and
    // is handed on as 4464, its low 16 bits.
    if (window < 1) throw std::invalid_argument(kInvalidSmoothIntervalSpecified);
    // Kept in 16 bits as the profile stores it; the field then shows it out of range.
    profiler.ApplySmooth(std::uint16_t(unsigned(window) & 0xFFFFu));
}

// The switch is a template argument, so each on/off row gets a plain function with the common
// handler signature and the parsing is written once.
template <ProfileSwitch Which>
void Switch(ProfilerOperations& profiler, const std::string& args) {
    profiler.ApplySwitch(Which, ParseProfileSwitch(args));
}

void Markers(ProfilerOperations& profiler, const std::string& args) {
    float a = -1, b = -1;
    ArgumentFields fields(args, kInvalidArgumentSpecified);
    // The second marker is read only after the first: "12.5" passes 12.5 and -1.
    if (fields.Float(a)) fields.Float(b);
    profiler.ApplyMarkers(a, b);
}

void Automation(ProfilerOperations& profiler, const std::string& args) {
    // Unlike the width, this default lies within the range, so the word without a number selects
    // mode 0.
    int mode = 0;
    ScanFiniteInts(args, {&mode, 1}, kInvalidArgumentSpecified);
    // A stored mode outside the list would make every later recomputation fail.
    if (mode < 0 || mode > kMaxMarksAutomation) throw std::invalid_argument(kInvalidArgumentSpecified);
    profiler.ApplyAutomation(mode);
}

// In the order the words are compared and listed in help.
const ProfilerWordRow kWords[] = {
    {"profile_startend", " <start_x> <start_y> <end_x> <end_y>\r\n", StartEnd},
    {"profile_width", " <width>\r\n", Width},
    {"profile_smooth", " <winsize>\r\n", Smooth},
    {"profile_derivative", " true|false|on|off|1|0\r\n", Switch<ProfileSwitch::Derivative>},
    {"profile_fourier", " true|false|on|off|1|0\r\n", Switch<ProfileSwitch::Fourier>},
    {"profile_sub_trend", " true|false|on|off|1|0\r\n", Switch<ProfileSwitch::SubTrend>},
    {"profile_integration", " true|false|on|off|1|0\r\n", Switch<ProfileSwitch::Integration>},
    {"profile_logy", " true|false|on|off|1|0\r\n", Switch<ProfileSwitch::LogY>},
    {"profile_osd", " true|false|on|off|1|0\r\n", Switch<ProfileSwitch::Osd>},
    {"profile_markers", " <marker_a> <marker_b>\r\n", Markers},
    {"profile_automation", " 0|1|2|3|4|5|6\r\n", Automation},
};

}  // namespace

// The span views the static table without copying it, so it stays valid while the program runs.
std::span<const ProfilerWordRow> ProfilerWordRows() { return kWords; }

const std::string& ProfilerHelpSection() {
    // Composed on the first call only; later calls return the same string.
    static const std::string text = ToolHelpSection<ProfilerOperations>("\r\n# Profiling:\r\n", kWords);
    return text;
}

bool ParseProfileSwitch(const std::string& args) { return ParseOnOff(args, kInvalidArgumentSpecified); }

}  // namespace shell
