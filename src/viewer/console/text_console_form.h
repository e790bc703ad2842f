// TTextConsoleForm: the log console that records every command line run, the
// source of replayable batch jobs. Its rules are shell::LogConsoleModel's; the
// window mirrors the model's lines and forwards its controls.
#pragma once

#include <string>

#include "shell/command_log.h"
#include "shell/log_console_model.h"
#include "viewer/widgets/tool_window.h"

class QCheckBox;
class QHideEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QVBoxLayout;
class QWidget;
class Registrator;
class VisualEditableInt;

namespace shell {
class Clipboard;
}

class TTextConsoleForm : public ToolWindow, public shell::CommandLog {
public:
    explicit TTextConsoleForm(QWidget* main_window = nullptr);
    ~TTextConsoleForm() override;

    // groupable: a repetition of the previous word replaces the last line
    // while grouping is on.
    void LogCommand(const std::string& word, const std::string& arguments, bool groupable) override;
    void AppendText(const std::string& text) override;
    bool RepresentationCommandsShown() const override;
    void TrimHistory();
    // Its placement is saved when it is hidden.
    bool KeepsPlacementAtDeactivation() const override { return false; }

    void OnGroupSequencesCheckBoxClick();
    void OnRepresentationCommandsCheckBoxClick();
    void OnHistoryLengthChange();
    void OnClearButtonClick();
    void OnCopyToClipboardButtonClick();

    QPlainTextEdit* Console = nullptr;
    QWidget* ControlsPanel = nullptr;
    QCheckBox* GroupSequencesCheckBox = nullptr;
    QCheckBox* RepresentationCommandsCheckBox = nullptr;
    QLabel* LogLengthLabel = nullptr;
    VisualEditableInt* HistoryLength = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* CopyToClipboardButton = nullptr;

    shell::LogConsoleModel model;
    // The application clipboard unless a test puts its own here.
    shell::Clipboard* clipboard;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The constructor's parts, in their order: the log over the controls,
    // the stored states in the controls, then their handlers.
    void BuildConsole(QVBoxLayout& layout);
    void BuildControlsPanel(QVBoxLayout& layout);
    void FitButtonsToCaptions();
    void ShowStoredStates();
    void ConnectHandlers();
    void ShowChange(const shell::LogChange& change);
    // Puts every line of the model into the widget at once.
    void ShowAllLines();
    // The caret to the start of the newest line, the line in view from its first character.
    void CaretToEnd();
    // Scrolls the newest line back into view while the caret is on it.
    void KeepEndInView();

    // The widget mirrors the model only while the window is shown: laying out
    // each line of a long session nobody sees would cost nearly all its time.
    // True when lines changed while it was hidden.
    bool lines_changed_unseen_ = false;
};
