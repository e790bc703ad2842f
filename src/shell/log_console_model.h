// The state and rules of the log console: its lines, the grouping of repeated
// commands, the history length it is trimmed to, its two options with their
// settings, and the "mkbatch" text that replays the log as a batch job.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "shell/command_log.h"

class Registrator;

namespace shell {

class Clipboard;

// The first line of every batch job.
extern const char* const kBatchMagic;  // "# Vuma!-Batch-Job"

// One change of the lines, for a view that mirrors them without rebuilding.
struct LogChange {
    enum Kind { Appended, ReplacedLast, DroppedFront, Cleared };
    Kind kind;
    const std::string* line = nullptr;  // Appended, ReplacedLast
    std::size_t count = 0;              // DroppedFront
};

class LogConsoleModel : public CommandLog {
public:
    static constexpr int kDefaultHistoryLength = 1024;

    // Reads the history length and the two options from settings (null: defaults).
    explicit LogConsoleModel(Registrator* settings);

    void LogCommand(const std::string& word, const std::string& args, bool groupable) override;
    void AppendText(const std::string& text) override;
    bool RepresentationCommandsShown() const override { return representation_commands_; }

    // Drops the oldest lines beyond a valid, positive history length.
    void TrimHistory();

    // The length field was left holding value (UndefinedInt when empty): a
    // value is stored and the log trimmed at once; an empty field changes nothing.
    void SetHistoryLength(int value);
    int HistoryLength() const { return history_length_; }

    // The check boxes were clicked: the new state, stored.
    void SetGroupSequences(bool on);
    bool GroupSequences() const { return group_sequences_; }
    void SetRepresentationCommands(bool on);

    // Empties the log; the last logged word stays.
    void Clear();

    // The batch header and every log line, each ending in "\r\n".
    std::string BatchText() const;
    // Puts BatchText on the clipboard and logs that it did.
    void CopyBatchToClipboard(Clipboard& clipboard);

    const std::deque<std::string>& Lines() const { return lines_; }
    // The memo's text: every line followed by "\r\n".
    std::string Text() const;
    const std::string& LastLoggedWord() const { return last_logged_word_; }

    // Told of every change of the lines.
    std::function<void(const LogChange&)> on_change;

private:
    void AppendLine(std::string line);
    void Notify(LogChange::Kind kind, const std::string* line, std::size_t count = 0);

    Registrator* settings_;
    std::deque<std::string> lines_;
    std::string last_logged_word_;
    int history_length_ = kDefaultHistoryLength;
    bool group_sequences_ = true;
    bool representation_commands_ = false;
};

}  // namespace shell
