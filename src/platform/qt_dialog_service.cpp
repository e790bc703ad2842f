/*
 * Shows messages, questions and file choices with Qt widgets, or hands them to StderrDialogs when
 * there are none. The waiting calls build a dialog owned by DialogOwner, run it with exec and
 * translate its result; ShowWithoutWaiting instead queues a PendingBox on the event loop. Two
 * process-wide states tie this together: the main window pointer, and the loop watch, which must
 * be in place before the application's loop ends because it learns of the end from a signal.
 */
#include "platform/qt_dialog_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <memory>

namespace platform {
namespace {

// False both with no application object and with one that is not a QApplication, since the cast
// gives null in either case.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QMessageBox::StandardButtons ButtonSet(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::YesCancel: return QMessageBox::Yes | QMessageBox::Cancel;
    }
    // Reached only for a value outside the enumerators. A new set of buttons needs a case here, in
    // FirstButton and in ClosedAnswer.
    return QMessageBox::Ok;
}

// The button Enter presses: the affirmative one, whereas ClosedAnswer picks the cautious one. It
// must be part of ButtonSet for the same value, or the box has no such button to make its default.
QMessageBox::StandardButton FirstButton(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
    case Buttons::YesCancel: return QMessageBox::Yes;
    case Buttons::RetryCancel: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

// What a box closed without a button (Escape with no cancel button, the window
// manager) counts as: the most cautious button of the set.
Answer ClosedAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
    case Buttons::YesCancel: return Answer::Cancel;
    }
    return Answer::Ok;
}

// Raises its window whenever that becomes the active window.
class RaiseOnActivation final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType())
            static_cast<QWidget*>(watched)->raise();
        // False passes the event on, so the window still handles its own activation.
        return false;
    }
};

QPointer<QWidget>& MainWindow() {
    static QPointer<QWidget> main_window;
    return main_window;
}

// Whether the loop of the application that exists now has run and returned:
// nothing queued on it runs any more. Watched from the service's making on,
// per application object (tests make several in turn).
struct LoopWatch {
    QPointer<QCoreApplication> application;
    bool ended = false;
};

LoopWatch& Watch() {
    static LoopWatch watch;
    return watch;
}

void WatchLoopEnd() {
    QCoreApplication* application = QCoreApplication::instance();
    LoopWatch& watch = Watch();
    // Repeated calls for one application connect only once. The guarded pointer turns null when an
    // application is deleted, so a later one made at the same address still counts as new.
    if (!application || watch.application == application) return;
    watch.application = application;
    watch.ended = false;
    // With the application as context object the connection goes when it does. The flag is cleared
    // again only for a new application object.
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] { Watch().ended = true; });
}

// Watching first clears a flag left by an earlier application. A first call made after the loop
// has returned would have missed the signal, which is why the service's constructor already starts
// the watch.
bool LoopEnded() {
    WatchLoopEnd();
    return Watch().ended;
}

// The owner is a parameter because waiting boxes take DialogOwner while a PendingBox takes the
// main window.
std::unique_ptr<QMessageBox> MakeBox(MessageKind kind, const std::string& text, Buttons buttons, QWidget* owner) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    switch (kind) {
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        caption = QStringLiteral("Error");
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        caption = QStringLiteral("Warning");
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        caption = QStringLiteral("Information");
        break;
    case MessageKind::Question:
        icon = QMessageBox::Question;
        caption = QStringLiteral("Confirm");
        break;
    case MessageKind::Plain:
        caption = QGuiApplication::applicationDisplayName();
        break;
    }
    auto box = std::make_unique<QMessageBox>(icon, caption, QString::fromUtf8(text.data(), qsizetype(text.size())),
                                             ButtonSet(buttons), owner);
    // By default Qt guesses the format, and a message containing something like "<b>" could be
    // taken for markup and lose those characters.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(FirstButton(buttons));
    KeepAboveToolWindows(*box);
    return box;
}

// A box nobody waits for, queued for the event loop. A call the loop never
// runs is deleted with the application: the text then goes to standard error.
class PendingBox {
public:
    PendingBox(MessageKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    // Runs when the last share of the queued call is dropped; done_ is still false only if Show
    // never ran.
    ~PendingBox() {
        if (!done_) StderrDialogs().Show(kind_, text_);
    }
    PendingBox(const PendingBox&) = delete;
    PendingBox& operator=(const PendingBox&) = delete;

    void Show() {
        // Set before anything else, so the destructor does not report the text a second time,
        // whichever way Show ends.
        done_ = true;
        // Tested again here, since the loop may have ended between the queuing and this call.
        if (!HaveWidgets() || LoopEnded()) return StderrDialogs().Show(kind_, text_);
        try {
            // Released because nobody here outlives the box: WA_DeleteOnClose deletes it when it
            // is closed, and its parent, if any, deletes it otherwise.
            QMessageBox* box = MakeBox(kind_, text_, Buttons::Ok, MainWindow()).release();
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        } catch (const std::exception&) {
            // Run from the event loop: nothing may pass into it.
            StderrDialogs().Show(kind_, text_);
        }
    }

private:
    MessageKind kind_;
    std::string text_;
    bool done_ = false;
};

}  // namespace

// The filter is a child of the dialog and is deleted with it.
void KeepAboveToolWindows(QWidget& dialog) { dialog.installEventFilter(new RaiseOnActivation(&dialog)); }

void SetDialogMainWindow(QWidget* main_window) { MainWindow() = main_window; }

// With an unwaited box active over the main window, the loop steps from the box to that window and
// returns it. If the steps run out of parents, owner is null and the main window is tried last.
QWidget* DialogOwner() {
    if (!HaveWidgets()) return nullptr;
    QWidget* owner = QApplication::activeWindow();
    if (!owner) owner = QApplication::activeModalWidget();
    // A window that goes when it is closed (a box nobody waits for) would
    // delete the dialog with it: its own owner takes the dialog.
    while (owner && owner->testAttribute(Qt::WA_DeleteOnClose))
        owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    if (owner) return owner;
    // The user is in another program: the box still belongs to ours.
    QWidget* main_window = MainWindow();
    return main_window && main_window->isVisible() ? main_window : nullptr;
}

std::unique_ptr<QMessageBox> MakeMessageBox(MessageKind kind, const std::string& text, Buttons buttons) {
    return MakeBox(kind, text, buttons, DialogOwner());
}

QtDialogService::QtDialogService() { WatchLoopEnd(); }

void QtDialogService::Show(MessageKind kind, const std::string& text) {
    if (!HaveWidgets()) return StderrDialogs().Show(kind, text);
    // exec runs a loop of its own, so unlike ShowWithoutWaiting this does not ask whether the
    // application's loop has ended. The box is deleted at the end of the statement.
    MakeMessageBox(kind, text, Buttons::Ok)->exec();
}

void QtDialogService::ShowWithoutWaiting(MessageKind kind, const std::string& text) {
    if (!HaveWidgets() || LoopEnded()) return StderrDialogs().Show(kind, text);
    // The lambda shares ownership, so the text lives until the queued call has run or been thrown
    // away, and the destructor can then tell which it was.
    auto pending = std::make_shared<PendingBox>(kind, text);
    // Queued, the call does not run inside this one even on the application's own thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [pending] { pending->Show(); }, Qt::QueuedConnection);
}

Answer QtDialogService::Ask(MessageKind kind, const std::string& text, Buttons buttons) {
    if (!HaveWidgets()) return StderrDialogs().Ask(kind, text, buttons);
    auto box = MakeMessageBox(kind, text, buttons);
    box->exec();
    // A box closed without a button has a null clickedButton, which maps to NoButton and so falls
    // through to ClosedAnswer.
    switch (box->standardButton(box->clickedButton())) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Retry: return Answer::Retry;
    default: break;
    }
    return ClosedAnswer(buttons);
}

// Gives one entry per filter, in the same order: MakeFileDialog and SaveFile use positions in this
// list as indexes into filters.
QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& f : filters) {
        QString patterns = QString::fromUtf8(f.patterns.data(), qsizetype(f.patterns.size()));
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = QString::fromUtf8(f.description.data(), qsizetype(f.description.size()));
        // Qt reads the patterns from the last parentheses; strip a copy in the description.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // "Text (*.txt)" has its parenthesis at 5 and becomes "Text". A description that is
        // nothing but parentheses has it at 0 and is kept whole, so it does not end up empty.
        if (open > 0 && description.endsWith(QLatin1Char(')'))) description = description.left(open).trimmed();
        list << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return list;
}

std::unique_ptr<QFileDialog> MakeFileDialog(FileDialogKind kind, const std::string& folder,
                                            const std::vector<FileFilter>& filters, int selected_filter) {
    const bool open = kind == FileDialogKind::Open;
    // A file name as folder starts the dialog in its folder with that name chosen.
    auto dialog = std::make_unique<QFileDialog>(DialogOwner(),
                                                open ? QStringLiteral("Open") : QStringLiteral("Save As"),
                                                QFile::decodeName(folder.c_str()));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // AnyFile lets the user type a name that does not exist yet, as saving needs.
    dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    const QStringList names = QtNameFilters(filters);
    // With no filters there is no entry 0 to fall back on, so the whole step is skipped.
    if (!names.isEmpty()) {
        dialog->setNameFilters(names);
        dialog->selectNameFilter(names[selected_filter >= 0 && selected_filter < names.size() ? selected_filter : 0]);
    }
    KeepAboveToolWindows(*dialog);
    return dialog;
}

std::string QtDialogService::OpenFile(const std::string& folder, const std::vector<FileFilter>& filters) {
    if (!HaveWidgets()) return StderrDialogs().OpenFile(folder, filters);
    auto dialog = MakeFileDialog(FileDialogKind::Open, folder, filters, 0);
    if (dialog->exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string for an empty list, so that case also returns the empty result
    // that stands for a cancelled dialog.
    const QString chosen = dialog->selectedFiles().value(0);
    return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen).toStdString();
}

std::string QtDialogService::SaveFile(const std::string& folder, const std::vector<FileFilter>& filters,
                                      int* selected_filter) {
    if (!HaveWidgets()) return StderrDialogs().SaveFile(folder, filters, selected_filter);
    // A null selected_filter starts on the first filter.
    auto dialog = MakeFileDialog(FileDialogKind::Save, folder, filters, selected_filter ? *selected_filter : 0);
    if (dialog->exec() != QDialog::Accepted) return {};
    const QString chosen = dialog->selectedFiles().value(0);
    if (chosen.isEmpty()) return {};
    if (selected_filter) {
        // Qt returns the filter's text, not its position, so the same list is built again to look
        // it up. Of two identical entries the first is reported. When the dialog is cancelled or
        // the text is not found, *selected_filter keeps its value.
        const qsizetype index = QtNameFilters(filters).indexOf(dialog->selectedNameFilter());
        if (index >= 0) *selected_filter = int(index);
    }
    return QFile::encodeName(chosen).toStdString();
}

void InstallQtDialogService() {
    // The constructor below runs only on the first call, so a later call with a new application
    // relies on this line to watch it.
    WatchLoopEnd();
    // Static, so the address handed over stays valid after this function returns.
    static QtDialogService service;
    SetDialogService(&service);
}

}  // namespace platform
