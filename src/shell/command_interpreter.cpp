#include "shell/command_interpreter.h"

#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "foundation/text_helpers.h"
#include "platform/c_locale.h"
#include "shell/command_args.h"
#include "shell/command_log.h"
#include "shell/help_text.h"
#include "shell/sub_interpreter.h"

namespace shell {

const char* const kCommandNotAvailableYet = "Command not available yet.";
const char* const kLineHoldsNul = "The line holds a NUL byte.";

namespace {

enum class Log : std::uint8_t {
    Groupable,
    Cumulative,
    GroupableRepresentation,
    CumulativeRepresentation,
    None,
};

enum class Group : std::uint8_t {
    Files,
    Display,
    NotYet,  // processing, regions and measurement windows of the next wave
    SizeInfo,
    ChangeTool,
    Batch,
};

struct Row {
    const char* word;
    Log log;
    Group group;
};

constexpr Log G = Log::Groupable;
constexpr Log C = Log::Cumulative;
constexpr Log GR = Log::GroupableRepresentation;
constexpr Log CR = Log::CumulativeRepresentation;

// Tried in this order, up to the offer to the tool windows' interpreters.
constexpr Row kRows[] = {
    {"close", Log::None, Group::Files},
    {"clear", G, Group::Files},
    {"acquire", G, Group::Files},
    {"load_image", G, Group::Files},
    {"load_mask", G, Group::Files},
    {"enable_mask", GR, Group::Files},
    {"discard_mask", G, Group::Files},
    {"load_dataset", G, Group::Files},
    {"load", G, Group::Files},
    {"save_image_as", C, Group::Files},
    {"save_dataset_as", C, Group::Files},
    {"execute_batch", C, Group::Batch},
    {"adjust_pixels", C, Group::Files},
    {"load_lut", G, Group::Files},
    {"reset_lut", G, Group::Files},
    {"apply_lut", G, Group::Files},
    {"set_pixelsize", G, Group::Files},
    {"pixel_arithmetics", C, Group::Files},
    {"set_basicspatialresolution", G, Group::Files},
    {"zoom_to", GR, Group::Display},
    {"zoom_in", CR, Group::Display},
    {"zoom_out", CR, Group::Display},
    {"fittoview", GR, Group::Display},
    {"pan", CR, Group::Display},
    {"pan3d", CR, Group::Display},
    {"goto", GR, Group::Display},
    {"reset_levers", GR, Group::Display},
    {"optimize_full", GR, Group::Display},
    {"optimize_view", GR, Group::Display},
    {"optimize_win", GR, Group::Display},
    {"set_black_white_gamma", GR, Group::Display},
    {"set_black_point", GR, Group::Display},
    {"set_white_point", GR, Group::Display},
    {"set_gamma", GR, Group::Display},
    {"set_black_white_rel", CR, Group::Display},
    {"set_negative_representation", GR, Group::Display},
    {"set_latitude_warning", GR, Group::Display},
    {"convolve", C, Group::NotYet},
    {"running_mean", C, Group::NotYet},
    {"running_maskmean", C, Group::NotYet},
    {"running_median", C, Group::NotYet},
    {"running_maskmedian", C, Group::NotYet},
    {"pseudoplast", C, Group::NotYet},
    {"bessel_fft", C, Group::NotYet},
    {"enhance_details", C, Group::NotYet},
    {"extract_details", C, Group::NotYet},
    {"isoadaptive_details", C, Group::NotYet},
    {"anisoadaptive_details", C, Group::NotYet},
    {"spot_removal", C, Group::NotYet},
    {"los_removal", C, Group::NotYet},
    {"erode", C, Group::NotYet},
    {"dilate", C, Group::NotYet},
    {"rotate_180", C, Group::NotYet},
    {"rotate_90cw", C, Group::NotYet},
    {"rotate_90ccw", C, Group::NotYet},
    {"flip_horizontal", C, Group::NotYet},
    {"flip_vertical", C, Group::NotYet},
    {"crop", C, Group::NotYet},
    {"sizeinfo", G, Group::SizeInfo},
    {"resize", C, Group::NotYet},
    {"add_roi", C, Group::NotYet},
    {"activate_roi", G, Group::NotYet},
    {"change_tool", G, Group::ChangeTool},
    {"del_active_roi", C, Group::NotYet},
};

// Tried after the tool windows' interpreters declined the line.
constexpr Row kWindowRows[] = {
    {"statistics_win", G, Group::NotYet},
    {"rect_anotation_win", G, Group::NotYet},
    {"circ_anotation_win", G, Group::NotYet},
};

const Row* Find(const Row* begin, const Row* end, const std::string& word) {
    for (const Row* row = begin; row != end; ++row) {
        if (word == row->word) return row;
    }
    return nullptr;
}

// The one call's own values; nested calls each have theirs.
struct Call {
    std::string word;
    std::string args;
    bool not_logged = false;
};

}  // namespace

std::size_t CommandInterpreter::WordCount() { return 1 + std::size(kRows) + std::size(kWindowRows); }

const char* CommandInterpreter::Word(std::size_t i) {
    if (i == 0) return "help";
    --i;
    if (i < std::size(kRows)) return kRows[i].word;
    i -= std::size(kRows);
    return i < std::size(kWindowRows) ? kWindowRows[i].word : nullptr;
}

bool CommandInterpreter::ExecuteCommand(const std::string& line_in, std::string* reply) {
    if (reply) reply->clear();
    // A copy: the caller's text may live in a buffer that a nested call changes.
    const std::string line = line_in;
    if (line.find('\0') != std::string::npos) {
        if (log_) log_->AppendText(std::string("# --> Error: ") + kLineHoldsNul + "\n");
        if (reply) *reply = kLineHoldsNul;
        throw std::invalid_argument(kLineHoldsNul);
    }
    Call call;
    call.word = LowerAscii(SplitFirstToken(line, &call.args));
    if (call.word.empty()) return false;

    if (call.word == "help") {
        std::string profiler_help, penetrameter_help;
        if (SubInterpreter* p = host_.ProfilerInterpreter()) p->ExecuteCommand("help", &profiler_help);
        if (SubInterpreter* p = host_.PenetrameterInterpreter()) p->ExecuteCommand("help", &penetrameter_help);
        const std::string help = BuildHelpText(profiler_help, penetrameter_help);
        if (log_) {
            log_->LogCommand(call.word, call.args, true);
            log_->AppendText("# --> " + help);
        }
        if (reply) *reply = help;
        return false;
    }

    const auto log_row = [&](const Row& row) {
        if (!log_) return;
        switch (row.log) {
            case Log::None:
                return;
            case Log::GroupableRepresentation:
            case Log::CumulativeRepresentation:
                if (!log_->RepresentationCommandsShown()) {
                    call.not_logged = true;
                    return;
                }
                break;
            default:
                break;
        }
        const bool groupable = row.log == Log::Groupable || row.log == Log::GroupableRepresentation;
        log_->LogCommand(call.word, call.args, groupable);
    };

    const auto run_row = [&](const Row& row) -> bool {
        log_row(row);
        switch (row.group) {
            case Group::Files:
                return host_.ExecuteFileCommand(call.word, call.args);
            case Group::Display:
                return host_.ExecuteDisplayCommand(call.word, call.args);
            case Group::SizeInfo: {
                const unsigned long w = host_.ImageWidth(), h = host_.ImageHeight();
                const double mb = static_cast<double>(w) * static_cast<double>(h) * 2.0 / 1048576.0;
                if (reply) *reply = ubrix::FormatC("X:%lu, Y:%lu, Mem:%.1fMb", w, h, mb);
                return true;
            }
            case Group::ChangeTool: {
                int code = 0;
                ScanInts(call.args, {&code, 1});
                host_.SetMouseMode(code);
                return true;
            }
            case Group::Batch:
                host_.ExecuteBatch(RequireFileName(call.args));
                return true;
            case Group::NotYet:
                break;
        }
        throw std::runtime_error(kCommandNotAvailableYet);
    };

    const auto log_failure = [&](const std::string& text) {
        if (!log_) return;
        if (call.not_logged) log_->LogCommand(call.word, call.args, false);
        log_->AppendText(text);
    };

    try {
        if (const Row* row = Find(std::begin(kRows), std::end(kRows), call.word)) return run_row(*row);

        // The tool windows split and log the lines they take themselves.
        if (SubInterpreter* p = host_.ProfilerInterpreter(); p && p->ExecuteCommand(line, reply)) {
            host_.SetMouseMode(3);
            return true;
        }
        if (SubInterpreter* p = host_.PenetrameterInterpreter(); p && p->ExecuteCommand(line, reply)) {
            host_.SetMouseMode(4);
            return true;
        }

        if (const Row* row = Find(std::begin(kWindowRows), std::end(kWindowRows), call.word)) return run_row(*row);

        if (log_) {
            log_->LogCommand(call.word, call.args, false);
            log_->AppendText("# --> Error: unknown command.");
        }
        if (reply) *reply = "Error: unknown command.";
        return false;
    } catch (const std::exception& e) {
        log_failure(std::string("# --> Error: ") + e.what() + "\n");
        if (reply) *reply = e.what();
        throw;
    } catch (...) {
        log_failure("# --> Unknown error\n");
        if (reply) *reply = "Unknown error";
        throw;
    }
}

}  // namespace shell
