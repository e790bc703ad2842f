/*
 * Keeps the console's list of logged lines and tells one listener about each change to it.
 * Commands and free text both enter through AppendLine, and TrimHistory then cuts the front down
 * to the history length. The last logged word is remembered so that a run of the same command can
 * collapse into one line. The options are read from the settings at construction and written back
 * by their setters. The log can also be given out as a batch job, with a header in front.
 */
#include "shell/log_console_model.h"

#include "foundation/constants.h"
#include "foundation/program_identity.h"
#include "services/registrator.h"
#include "shell/clipboard.h"

namespace shell {

const char* const kBatchMagic = "# Vuma!-Batch-Job";

namespace {

const char* const kHistoryLengthKey = "text_console_history_length";
const char* const kGroupSequencesKey = "text_console_group_sequences";
const char* const kRepresentationKey = "text_console_representation_commands";

const char* const kBatchHeader[] = {
    kBatchMagic,
    "",
    "# The \"# Vuma!-Batch-Job\" string must be always present.",
    "# Empty lines and lines starting with \"#\" are ignored.",
    "",
    "# help command give you an idea about commands available",
    "# for the version of Vuma! you use right now.",
    "",
    "# If you have questions or suggestions, do not hesitate to contact",
    nullptr,  // the contact line, made from the program's identification
    "",
    "#help",
    "",
};

// "# " and the home page address that ends the identification text.
std::string ContactLine() {
    const std::string id = SoftwareIdentification;
    const std::size_t comma = id.rfind(", ");
    // Adding 2 skips the comma and the blank: "A, B, C" yields "C". Without a comma the whole text
    // is used.
    return "# the " + std::string(ProductName) + " team: " + (comma == std::string::npos ? id : id.substr(comma + 2));
}

}  // namespace

LogConsoleModel::LogConsoleModel(Registrator* settings) : settings_(settings) {
    // The model also works without settings: the options keep their initial values and the setters
    // change them in memory only. A given pointer is kept, so the settings must outlive the model.
    if (!settings_) return;
    settings_->FetchInt(kHistoryLengthKey, &history_length_);
    settings_->FetchBool(kGroupSequencesKey, &group_sequences_);
    settings_->FetchBool(kRepresentationKey, &representation_commands_);
}

void LogConsoleModel::LogCommand(const std::string& word, const std::string& args, bool groupable) {
    std::string line = word + " " + args;
    // A line break inside the arguments would make the replayed batch job run
    // other commands than the one logged.
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    // With grouping on, "zoom_to 1" followed by "zoom_to 2" leaves just "zoom_to 2". The test for
    // an empty list is needed because Clear keeps last_logged_word_, and back() on an empty list
    // is undefined.
    if (group_sequences_ && groupable && word == last_logged_word_ && !lines_.empty()) {
        lines_.back() = std::move(line);
        Notify(LogChange::ReplacedLast, &lines_.back());
        return;
    }
    AppendLine(std::move(line));
    TrimHistory();
    last_logged_word_ = word;
}

void LogConsoleModel::AppendLine(std::string line) {
    lines_.push_back(std::move(line));
    // The listener gets a pointer to the stored line, to be used during the call only, as a later
    // replacement or trim can change or remove that line. It hears of the new line before any
    // trimming.
    Notify(LogChange::Appended, &lines_.back());
}

void LogConsoleModel::Notify(LogChange::Kind kind, const std::string* line, std::size_t count) {
    if (on_change) on_change(LogChange{kind, line, count});
}

void LogConsoleModel::AppendText(const std::string& text) {
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            AppendLine(std::move(current));
            current.clear();
            // "\r\n" counts as one break, whereas "a\n\nb" keeps its empty middle line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    // A trailing line break adds no empty line.
    if (!current.empty()) AppendLine(std::move(current));
    // Trimming once after the whole text gives the listener at most one DroppedFront.
    TrimHistory();
    // Forgetting the word keeps the next command from replacing the last line of this text.
    last_logged_word_.clear();
}

void LogConsoleModel::TrimHistory() {
    // An undefined, zero or negative length means no limit. This must precede the cast, which
    // would turn a negative value into a huge one.
    if (history_length_ == UndefinedInt || history_length_ <= 0) return;
    const auto limit = static_cast<std::size_t>(history_length_);
    if (lines_.size() <= limit) return;
    // One erase of the whole front block: linear in the lines dropped.
    const std::size_t drop = lines_.size() - limit;
    // With 105 lines and a limit of 100, the oldest 5 go and the listener is told 5.
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
    Notify(LogChange::DroppedFront, nullptr, drop);
}

void LogConsoleModel::SetHistoryLength(int value) {
    // An undefined value leaves both the current length and the stored setting as they are.
    if (value == UndefinedInt) return;
    history_length_ = value;
    if (settings_) settings_->StoreInt(kHistoryLengthKey, value);
    TrimHistory();
}

void LogConsoleModel::SetGroupSequences(bool on) {
    group_sequences_ = on;
    if (settings_) settings_->StoreBool(kGroupSequencesKey, on);
}

void LogConsoleModel::SetRepresentationCommands(bool on) {
    representation_commands_ = on;
    if (settings_) settings_->StoreBool(kRepresentationKey, on);
}

void LogConsoleModel::Clear() {
    lines_.clear();
    Notify(LogChange::Cleared, nullptr);
}

std::string LogConsoleModel::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string LogConsoleModel::BatchText() const {
    std::string text;
    for (const char* line : kBatchHeader) {
        // The null entry is a placeholder in the middle of the header, not its end, so the loop
        // runs on past it.
        text += line ? line : ContactLine();
        text += "\r\n";
    }
    return text + Text();
}

void LogConsoleModel::CopyBatchToClipboard(Clipboard& clipboard) {
    // The clipboard is filled first, so the note appended next isn't part of the copied job. The
    // note starts with "#" and so counts as a comment in later copies.
    clipboard.SetText(BatchText());
    AppendText(
        "# --> A batch job made out of the current log content was sent to windows clipboard (to be further "
        "pasted to your favourite text editor)\n");
}

}  // namespace shell
