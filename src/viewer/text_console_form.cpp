/*
 * Builds the log console as a read-only text pane above two check boxes; the window owns them as
 * Qt children, so the raw member pointers need no delete.
 */
#include "viewer/text_console_form.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TTextConsoleForm* TextConsoleForm = nullptr;

TTextConsoleForm::TTextConsoleForm() : ToolWindow("Log Console", 542, 173) {
    // This minimum exceeds the 542 by 173 passed to ToolWindow, so Qt enlarges the window to 550
    // by 200.
    setMinimumSize(550, 200);
    auto* layout = new QVBoxLayout(this);
    Log = new QPlainTextEdit(this);
    Log->setReadOnly(true);
    layout->addWidget(Log);
    GroupSequencesCheckBox = new QCheckBox(QStringLiteral("group sequences"), this);
    GroupSequencesCheckBox->setChecked(true);
    RepresentationCommandsCheckBox = new QCheckBox(QStringLiteral("representation commands"), this);
    layout->addWidget(GroupSequencesCheckBox);
    layout->addWidget(RepresentationCommandsCheckBox);
}

void TTextConsoleForm::LogCommand(const std::string&, const std::string&, bool) {}

void TTextConsoleForm::AppendText(const std::string&) {}
