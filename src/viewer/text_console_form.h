// TTextConsoleForm: the log console that records every command line run.
#pragma once

#include <string>

#include "viewer/tool_window.h"

class QCheckBox;
class QPlainTextEdit;

class TTextConsoleForm : public ToolWindow {
public:
    TTextConsoleForm();

    // groupable: a repetition of the previous word replaces the last line
    // while grouping is on.
    void LogCommand(const std::string& word, const std::string& arguments, bool groupable);
    void AppendText(const std::string& text);

    QCheckBox* GroupSequencesCheckBox = nullptr;
    QCheckBox* RepresentationCommandsCheckBox = nullptr;
    QPlainTextEdit* Log = nullptr;
};

extern TTextConsoleForm* TextConsoleForm;
