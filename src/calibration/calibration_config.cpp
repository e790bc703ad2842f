/*
 * Turns the text of a calibration configuration into a CalibrationConfig and works out where the
 * files it names lie. A stream is read line by line, and the first character of each line decides
 * its treatment: '#' is skipped, '$' introduces a key, and the rest name a reference image with an
 * optional target grey value. Settings start from the struct's defaults and are overwritten only
 * by arguments that could be read. Names are stored as written; the caller joins them to the
 * configuration's folder afterwards.
 */
#include "calibration/calibration_config.h"

#include <fstream>
#include <sstream>

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "foundation/text_helpers.h"
#include "platform/c_locale.h"

namespace {

// The blanks that end a token and that a number may follow (C isspace).
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The first blank-delimited token of `text`; *after is where the
// text behind it starts. Empty when there is none.
std::string Token(const std::string& text, std::size_t* after) {
    // Text of blanks alone leaves both indices at its end, so the token is empty and *after equals
    // the size.
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) ++begin;
    std::size_t end = begin;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    *after = end;
    return text.substr(begin, end - begin);
}

// A token and the number after it; `number` keeps its value when none follows.
bool TokenAndNumber(const std::string& text, std::string* token, float* number) {
    std::size_t after = 0;
    *token = Token(text, &after);
    if (token->empty()) return false;
    // The scan's result is ignored on purpose: the caller presets the number it wants for a token
    // standing alone.
    ubrix::ScanC(text.c_str() + after, "%f", number);
    return true;
}

// A share given in percent, as the fraction it names.
float Percent(float percent) { return float(double(percent) * 0.01); }

// With no name after the key the field keeps its value; when a key is repeated, the last name
// given wins.
void ReadSingleName(const std::string& args, std::string* field) {
    std::size_t after = 0;
    std::string token = Token(args, &after);
    if (!token.empty()) *field = std::move(token);
}

void ReadDetection(const std::string& args, CalibrationConfig& config, ubrix::MessagingInterface* messages) {
    float first = 0, second = 0;
    // Two numbers are tried before a file name, since "3 1" would otherwise pass for a file called
    // "3". "12.tif 5" scans only one number and so goes on as a file with 5 percent.
    if (ubrix::ScanC(args.c_str(), "%f %f", &first, &second) == 2 && first > 0) {
        config.gain_analysis = true;
        config.gain_sigma_factor = first;
        config.local_sigma_factor = second;
        return;
    }
    std::string name;
    float percent = -1;
    if (!TokenAndNumber(args, &name, &percent)) {
        if (messages) messages->Error("Failed to read arguments of the \"detect_bad_pixels\" command.");
        return;
    }
    config.detection_files.push_back(std::move(name));
    // One threshold serves all detection files, so the last positive percentage holds: 2 gives
    // 0.02. Without one, the earlier value stays.
    if (percent > 0) config.detection_threshold = Percent(percent);
}

void ReadKeyLine(const std::string& line, CalibrationConfig& config, ubrix::MessagingInterface* messages) {
    enum Key { Refresh, Map, Detect, SaveMap, IgnoreLeakage, ShareWarning, AdjustBlack, SecondOrder };
    static const struct {
        const char* word;
        Key key;
    } kKeys[] = {
        {"dark_frame_refresh", Refresh},       {"bad_pixels_map", Map},
        {"detect_bad_pixels", Detect},         {"save_bad_pixels_map", SaveMap},
        {"ignore_pixel_leakage", IgnoreLeakage}, {"bad_pixels_high_sens_warn", ShareWarning},
        {"adjust_black", AdjustBlack},         {"use_2d_order", SecondOrder},
    };
    // A key matches when the text after '$' begins with it; its arguments
    // follow its last character directly.
    for (const auto& k : kKeys) {
        const std::string word = k.word;
        // A lone "$" is valid here, as position 1 is then the end of the string; it matches no key
        // and gets the warning. No key begins with another one, so the table's order is free; a
        // longer key sharing a whole existing word would have to precede it.
        if (line.compare(1, word.size(), word) != 0) continue;
        const std::string args = line.substr(1 + word.size());
        switch (k.key) {
            case Refresh: ReadSingleName(args, &config.refresh_file); break;
            case Map: ReadSingleName(args, &config.bad_pixel_map_file); break;
            case Detect: ReadDetection(args, config, messages); break;
            case SaveMap: ReadSingleName(args, &config.save_map_file); break;
            case IgnoreLeakage: config.map_leakage = false; break;
            case ShareWarning: {
                float percent = 0;
                if (ubrix::ScanC(args.c_str(), "%f", &percent) == 1 && percent > 0)
                    config.warning_share = Percent(percent);
                break;
            }
            case AdjustBlack: config.adjust_black = true; break;
            case SecondOrder: config.use_2d_order = true; break;
        }
        return;
    }
    if (messages) {
        const std::string text =
            "Unknown key is found in the configuration file (and will be ignored).\nPlease check propper spelling.  "
            "The string caused this warning is:\n\n" +
            line + "\n";
        messages->Warning(text.c_str());
    }
}

void ReadLine(const std::string& line, CalibrationConfig& config, ubrix::MessagingInterface* messages) {
    // Classified by the first character only: no blanks are skipped for it.
    if (!line.empty() && line[0] == '#') return;
    if (!line.empty() && line[0] == '$') return ReadKeyLine(line, config, messages);
    std::string name;
    float target = -1;
    if (!TokenAndNumber(line, &name, &target)) return;
    // Both lists grow together, so an index names the same reference in each; a target of -1 marks
    // a value to be estimated.
    config.reference_files.push_back(std::move(name));
    config.target_grey_values.push_back(target);
}

}  // namespace

CalibrationConfig ParseCalibrationConfig(std::istream& in, ubrix::MessagingInterface* messages) {
    CalibrationConfig config;
    std::string line;
    while (ubrix::ReadTextLine(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ReadLine(line, config, messages);
    }
    // The loop also ends at a normal end of input, so only the bad state tells a read failure from
    // a finished file.
    if (in.bad()) throw ubrix::io_error(ubrix::io_error_message);
    return config;
}

CalibrationConfig ParseCalibrationConfig(const std::string& text, ubrix::MessagingInterface* messages) {
    std::istringstream in(text);
    return ParseCalibrationConfig(in, messages);
}

CalibrationConfig ReadCalibrationConfig(const char* path, ubrix::MessagingInterface* messages) {
    const ubrix::RegularFile file = ubrix::OpenRegularFile(path);
    ubrix::RegularFileStream in(file);
    return ParseCalibrationConfig(in, messages);
}

// The separator is kept so that a name can be appended directly: "cfg/run/cal.txt" gives
// "cfg/run/".
std::string ConfigurationFolder(const std::string& config_path) {
    const std::size_t separator = config_path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : config_path.substr(0, separator + 1);
}

// An empty name would yield the folder itself, so ResolveFiles filters those out first.
std::string ConfigurationFileName(const std::string& folder, const std::string& name) {
    return NameOnDisk(IsAbsolute(name) ? name : folder + name);
}
