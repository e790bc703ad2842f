#include "platform/qt_dialog_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>

namespace platform {
namespace {

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QMessageBox::StandardButtons ButtonSet(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::YesCancel: return QMessageBox::Yes | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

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
        return false;
    }
};

}  // namespace

void KeepAboveToolWindows(QWidget& dialog) { dialog.installEventFilter(new RaiseOnActivation(&dialog)); }

QWidget* DialogOwner() {
    if (!HaveWidgets()) return nullptr;
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    // The user is in another program: the box still belongs to ours.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return nullptr;
}

std::unique_ptr<QMessageBox> MakeMessageBox(MessageKind kind, const std::string& text, Buttons buttons) {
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
                                             ButtonSet(buttons), DialogOwner());
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(FirstButton(buttons));
    KeepAboveToolWindows(*box);
    return box;
}

void QtDialogService::Show(MessageKind kind, const std::string& text) {
    if (!HaveWidgets()) return StderrDialogs().Show(kind, text);
    MakeMessageBox(kind, text, Buttons::Ok)->exec();
}

void QtDialogService::ShowWithoutWaiting(MessageKind kind, const std::string& text) {
    if (!HaveWidgets()) return StderrDialogs().Show(kind, text);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [kind, text] {
            if (!HaveWidgets()) return StderrDialogs().Show(kind, text);
            QMessageBox* box = MakeMessageBox(kind, text, Buttons::Ok).release();
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        },
        Qt::QueuedConnection);
}

Answer QtDialogService::Ask(MessageKind kind, const std::string& text, Buttons buttons) {
    if (!HaveWidgets()) return StderrDialogs().Ask(kind, text, buttons);
    auto box = MakeMessageBox(kind, text, buttons);
    box->exec();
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

QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& f : filters) {
        QString patterns = QString::fromUtf8(f.patterns.data(), qsizetype(f.patterns.size()));
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = QString::fromUtf8(f.description.data(), qsizetype(f.description.size()));
        // Qt reads the patterns from the last parentheses; strip a copy in the description.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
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
    dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    const QStringList names = QtNameFilters(filters);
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
    const QString chosen = dialog->selectedFiles().value(0);
    return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen).toStdString();
}

std::string QtDialogService::SaveFile(const std::string& folder, const std::vector<FileFilter>& filters,
                                      int* selected_filter) {
    if (!HaveWidgets()) return StderrDialogs().SaveFile(folder, filters, selected_filter);
    auto dialog = MakeFileDialog(FileDialogKind::Save, folder, filters, selected_filter ? *selected_filter : 0);
    if (dialog->exec() != QDialog::Accepted) return {};
    const QString chosen = dialog->selectedFiles().value(0);
    if (chosen.isEmpty()) return {};
    if (selected_filter) {
        const qsizetype index = QtNameFilters(filters).indexOf(dialog->selectedNameFilter());
        if (index >= 0) *selected_filter = int(index);
    }
    return QFile::encodeName(chosen).toStdString();
}

void InstallQtDialogService() {
    static QtDialogService service;
    SetDialogService(&service);
}

}  // namespace platform
