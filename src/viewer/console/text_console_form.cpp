#include "viewer/console/text_console_form.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/field_width.h"
#include "controls/visual_editable_int.h"
#include "foundation/constants.h"
#include "services/registrator.h"
#include "shell/clipboard.h"

namespace {

QString ToQt(const std::string& text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }

class ApplicationClipboard final : public shell::Clipboard {
public:
    void SetText(const std::string& text) override {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(ToQt(text));
    }
};

ApplicationClipboard application_clipboard;

}  // namespace

TTextConsoleForm::TTextConsoleForm(QWidget* main_window)
    : ToolWindow("Log Console", 542, 173, main_window), model(AppRegistrator), clipboard(&application_clipboard) {
    KeepPlacement({.prefix = "text_console", .size = true});
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildConsole(*layout);
    BuildControlsPanel(*layout);
    ShowStoredStates();
    ConnectHandlers();
}

void TTextConsoleForm::BuildConsole(QVBoxLayout& layout) {
    Console = new QPlainTextEdit(this);
    Console->setReadOnly(true);
    Console->setLineWrapMode(QPlainTextEdit::NoWrap);
    Console->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Console->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log is trimmed line by line for as long as the program runs: an
    // undo history of those edits would keep every line ever shown.
    Console->setUndoRedoEnabled(false);
    // Some lines stay in view however small the window is made.
    Console->setMinimumHeight(6 * Console->fontMetrics().lineSpacing());
    layout.addWidget(Console, 1);
}

// The check boxes, the log's length and the two buttons in one row under the log.
void TTextConsoleForm::BuildControlsPanel(QVBoxLayout& layout) {
    ControlsPanel = new QWidget(this);
    ControlsPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(ControlsPanel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    GroupSequencesCheckBox = new QCheckBox(QStringLiteral("group sequences"), ControlsPanel);
    GroupSequencesCheckBox->setToolTip(
        QStringLiteral("group sequences of same commands (note: not all commands can be grouped)"));
    RepresentationCommandsCheckBox = new QCheckBox(QStringLiteral("representation commands"), ControlsPanel);
    RepresentationCommandsCheckBox->setToolTip(
        QStringLiteral("show commands which only change image representation (zoom, pan, contrast/brightness, etc.)"));
    LogLengthLabel = new QLabel(QStringLiteral("Log length:"), ControlsPanel);
    HistoryLength = new VisualEditableInt(ControlsPanel);
    HistoryLength->setToolTip(QStringLiteral("length of the history shown in the log console"));
    HistoryLength->setFixedWidth(FieldWidthFor(*HistoryLength, QStringLiteral("0000000")));
    ClearButton = new QPushButton(QStringLiteral("Clear"), ControlsPanel);
    ClearButton->setToolTip(QStringLiteral("clear log console"));
    CopyToClipboardButton = new QPushButton(QStringLiteral("mkbatch"), ControlsPanel);
    CopyToClipboardButton->setToolTip(
        QStringLiteral("create a batch job in windows clipboard (using current contents of the log console) to be "
                       "pasted in your favourite text editor "));
    FitButtonsToCaptions();
    row->addWidget(GroupSequencesCheckBox);
    row->addWidget(RepresentationCommandsCheckBox, 1);
    row->addWidget(LogLengthLabel);
    row->addWidget(HistoryLength);
    row->addWidget(ClearButton);
    row->addWidget(CopyToClipboardButton);
    layout.addWidget(ControlsPanel);
}

// Buttons as narrow as their captions, so the stretching check box keeps its text.
void TTextConsoleForm::FitButtonsToCaptions() {
    for (QPushButton* b : {ClearButton, CopyToClipboardButton}) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
        b->setMaximumWidth(style()->sizeFromContents(QStyle::CT_PushButton, &option, text, b).width());
    }
}

// The stored states, set before the handlers are connected: setting them stores nothing.
void TTextConsoleForm::ShowStoredStates() {
    GroupSequencesCheckBox->setChecked(model.GroupSequences());
    RepresentationCommandsCheckBox->setChecked(model.RepresentationCommandsShown());
    HistoryLength->Loaded();
    HistoryLength->SetValue(model.HistoryLength());
}

void TTextConsoleForm::ConnectHandlers() {
    model.on_change = [this](const shell::LogChange& change) { ShowChange(change); };
    // Every change of a box, also one the program makes, keeps the model and the setting in step.
    QObject::connect(GroupSequencesCheckBox, &QCheckBox::toggled, this, [this] { OnGroupSequencesCheckBoxClick(); });
    QObject::connect(RepresentationCommandsCheckBox, &QCheckBox::toggled, this,
                     [this] { OnRepresentationCommandsCheckBoxClick(); });
    HistoryLength->OnExit = [this] { OnHistoryLengthChange(); };
    QObject::connect(ClearButton, &QPushButton::clicked, this, [this] { OnClearButtonClick(); });
    QObject::connect(CopyToClipboardButton, &QPushButton::clicked, this, [this] { OnCopyToClipboardButtonClick(); });
}

TTextConsoleForm::~TTextConsoleForm() {
    model.on_change = nullptr;
}

void TTextConsoleForm::LogCommand(const std::string& word, const std::string& arguments, bool groupable) {
    model.LogCommand(word, arguments, groupable);
}

void TTextConsoleForm::AppendText(const std::string& text) { model.AppendText(text); }

bool TTextConsoleForm::RepresentationCommandsShown() const { return model.RepresentationCommandsShown(); }

void TTextConsoleForm::TrimHistory() { model.TrimHistory(); }

void TTextConsoleForm::ShowChange(const shell::LogChange& change) {
    if (!isVisible()) {
        lines_changed_unseen_ = true;
        return;
    }
    QTextDocument* doc = Console->document();
    switch (change.kind) {
        case shell::LogChange::Appended:
            // A new line brings the caret to the end; a grouped line leaves it where it is.
            Console->appendPlainText(ToQt(*change.line));
            CaretToEnd();
            break;
        case shell::LogChange::ReplacedLast: {
            QTextCursor c(doc->lastBlock());
            c.movePosition(QTextCursor::StartOfBlock);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.insertText(ToQt(*change.line));
            break;
        }
        case shell::LogChange::DroppedFront: {
            if (change.count >= static_cast<std::size_t>(doc->blockCount())) {
                Console->clear();
                break;
            }
            QTextCursor c(doc->firstBlock());
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(change.count));
            c.removeSelectedText();
            break;
        }
        case shell::LogChange::Cleared:
            Console->clear();
            break;
    }
}

void TTextConsoleForm::ShowAllLines() {
    lines_changed_unseen_ = false;
    QString text;
    bool first = true;
    for (const std::string& line : model.Lines()) {
        if (!first) text += QLatin1Char('\n');
        text += ToQt(line);
        first = false;
    }
    Console->setPlainText(text);
    CaretToEnd();
}

void TTextConsoleForm::CaretToEnd() {
    // At the start of the newest line, with the view at the first column: a
    // wide line (a long error) would otherwise scroll the view sideways to its
    // end, and every line would show from its middle.
    QTextCursor caret = Console->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.movePosition(QTextCursor::StartOfBlock);
    Console->setTextCursor(caret);
    Console->horizontalScrollBar()->setValue(0);
    Console->ensureCursorVisible();
    // The last line at the bottom of the view, not merely somewhere in it.
    QScrollBar* vertical = Console->verticalScrollBar();
    vertical->setValue(vertical->maximum());
}

void TTextConsoleForm::KeepEndInView() {
    if (Console->textCursor().block() != Console->document()->lastBlock()) return;  // the user looks elsewhere
    QScrollBar* vertical = Console->verticalScrollBar();
    vertical->setValue(vertical->maximum());
}

void TTextConsoleForm::OnGroupSequencesCheckBoxClick() { model.SetGroupSequences(GroupSequencesCheckBox->isChecked()); }

void TTextConsoleForm::OnRepresentationCommandsCheckBoxClick() {
    model.SetRepresentationCommands(RepresentationCommandsCheckBox->isChecked());
}

void TTextConsoleForm::OnHistoryLengthChange() {
    if (!HistoryLength->HasValidValue()) return;
    model.SetHistoryLength(HistoryLength->Value);
    CaretToEnd();
}

void TTextConsoleForm::OnClearButtonClick() { model.Clear(); }

void TTextConsoleForm::OnCopyToClipboardButtonClick() { model.CopyBatchToClipboard(*clipboard); }

void TTextConsoleForm::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    if (lines_changed_unseen_) ShowAllLines();
    // Once the placement and the layout have given the view its size.
    QTimer::singleShot(0, this, [this] { KeepEndInView(); });
}

void TTextConsoleForm::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    // The view keeps its first line when it shrinks: a newest line at the
    // bottom would slide out of sight. The layout resizes it after this event.
    QTimer::singleShot(0, this, [this] { KeepEndInView(); });
}
