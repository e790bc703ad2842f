#include "platform/qt_dialog_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QMessageBox::StandardButtons ButtonSet(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton FirstButton(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return QMessageBox::Yes;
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
    case Buttons::RetryCancel: return Answer::Cancel;
    }
    return Answer::Ok;
}

}  // namespace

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
    case MessageKind::Plain:
        caption = QGuiApplication::applicationDisplayName();
        break;
    }
    auto box = std::make_unique<QMessageBox>(icon, caption, QString::fromUtf8(text.data(), qsizetype(text.size())),
                                             ButtonSet(buttons), QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(FirstButton(buttons));
    return box;
}

void QtDialogService::Show(MessageKind kind, const std::string& text) {
    if (!HaveWidgets()) return StderrDialogs().Show(kind, text);
    MakeMessageBox(kind, text, Buttons::Ok)->exec();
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

void InstallQtDialogService() {
    static QtDialogService service;
    SetDialogService(&service);
}

}  // namespace platform
