// The Qt dialog service: the box each kind becomes, the file dialogs as
// they are set up, both owned by a window of the program and on top of no
// other program, and the button pressed coming back as the answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "platform/qt_dialog_service.h"
#include "support/raise_count.h"

using platform::Answer;
using platform::Buttons;
using platform::MessageKind;

TEST(QtDialogService, EachKindHasItsIconAndCaptionAndTheTextAsPlainText) {
    QGuiApplication::setApplicationDisplayName("Vuma!");
    const struct {
        MessageKind kind;
        QMessageBox::Icon icon;
        const char* caption;
    } cases[] = {
        {MessageKind::Error, QMessageBox::Critical, "Error"},
        {MessageKind::Warning, QMessageBox::Warning, "Warning"},
        {MessageKind::Information, QMessageBox::Information, "Information"},
        {MessageKind::Plain, QMessageBox::NoIcon, "Vuma!"},
        {MessageKind::Question, QMessageBox::Question, "Confirm"},
    };
    for (const auto& c : cases) {
        auto box = platform::MakeMessageBox(c.kind, "line 1\n<b>line 2</b>", Buttons::Ok);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->windowTitle(), c.caption);
        EXPECT_EQ(box->text(), "line 1\n<b>line 2</b>");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.caption;
    }
    const struct {
        Buttons buttons;
        QMessageBox::StandardButtons set;
        QMessageBox::StandardButton first;
    } sets[] = {
        {Buttons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        {Buttons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes},
        {Buttons::RetryCancel, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry},
        {Buttons::YesCancel, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes},
    };
    for (const auto& s : sets) {
        auto box = platform::MakeMessageBox(MessageKind::Warning, "?", s.buttons);
        EXPECT_EQ(box->standardButtons(), s.set);
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(s.first));
    }
}

TEST(QtDialogService, AskReturnsTheButtonPressedAndShowReturnsWhenClosed) {
    platform::QtDialogService service;
    const struct {
        Buttons buttons;
        QMessageBox::StandardButton press;
        Answer answer;
    } cases[] = {
        {Buttons::YesNo, QMessageBox::No, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::RetryCancel, QMessageBox::Retry, Answer::Retry},
        {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
        {Buttons::YesCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::YesCancel, QMessageBox::Yes, Answer::Yes},
    };
    for (const auto& c : cases) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(c.press)->click();
        });
        EXPECT_EQ(service.Ask(MessageKind::Warning, "Go on?", c.buttons), c.answer);
    }
    bool closed = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        closed = true;
        box->button(QMessageBox::Ok)->click();
    });
    service.Show(MessageKind::Error, "failed");
    EXPECT_TRUE(closed);
}

// The box is made from the event loop once the caller has returned, and it
// runs no loop of its own: the caller and every later event go on meanwhile.
TEST(QtDialogService, ShowWithoutWaitingReturnsAtOnceAndLeavesAnOpenBox) {
    platform::QtDialogService service;
    auto open_boxes = [] {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
        return boxes;
    };
    service.ShowWithoutWaiting(MessageKind::Plain, "Settings value 'v' could not be written");
    EXPECT_TRUE(open_boxes().empty());
    bool later_event_ran = false;
    QTimer::singleShot(0, [&] { later_event_ran = true; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(later_event_ran);
    const std::vector<QMessageBox*> boxes = open_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), "Settings value 'v' could not be written");
    EXPECT_EQ(boxes[0]->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(boxes[0]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(testing_support::RaisesOnActivation(*boxes[0]), 1);
    QApplication::setActiveWindow(nullptr);
    // Closing it deletes it.
    QPointer<QMessageBox> closed = boxes[0];
    boxes[0]->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

// Every box and file dialog is transient for a window of the program: the
// one the user works in, else the modal dialog open, else the main window
// (a box that a remote line or a batch job opens while the user is in
// another program), so none floats free or above other programs; and each is
// raised when it becomes active. A box nobody waits for is passed over: it
// goes when it is closed.
TEST(QtDialogService, BoxesAndFileDialogsBelongToAWindowOfTheProgram) {
    QMainWindow main;
    main.resize(300, 200);
    main.show();
    platform::SetDialogMainWindow(&main);
    QWidget tool(nullptr, Qt::Tool);
    tool.resize(100, 80);
    tool.show();
    QDialog modal(&main);
    QMessageBox unwaited(QMessageBox::NoIcon, "", "not waited for", QMessageBox::Ok, &tool);
    unwaited.setAttribute(Qt::WA_DeleteOnClose);  // never closed here: it is on the stack
    QMessageBox lone_unwaited(QMessageBox::NoIcon, "", "not waited for", QMessageBox::Ok);
    lone_unwaited.setAttribute(Qt::WA_DeleteOnClose);
    const struct {
        const char* what;
        QWidget* active;
        bool modal_open;
        QWidget* owner;
    } cases[] = {
        {"the main window is active", &main, false, &main},
        {"a tool window is active", &tool, false, &tool},
        {"no window is active", nullptr, false, &main},
        {"no window is active, a modal dialog is open", nullptr, true, &modal},
        {"a box nobody waits for is active", &unwaited, false, &tool},
        {"a box nobody waits for without an owner is active", &lone_unwaited, false, &main},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.modal_open) modal.open();
        if (c.active) c.active->show();
        QApplication::setActiveWindow(c.active);
        EXPECT_EQ(platform::DialogOwner(), c.owner);
        auto box = platform::MakeMessageBox(MessageKind::Warning, "?", Buttons::Ok);
        auto dialog = platform::MakeFileDialog(platform::FileDialogKind::Open, "", {}, 0);
        for (QWidget* w : {static_cast<QWidget*>(box.get()), static_cast<QWidget*>(dialog.get())}) {
            EXPECT_EQ(w->parentWidget(), c.owner);
            EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            w->show();
            ASSERT_NE(w->windowHandle(), nullptr);
            EXPECT_EQ(w->windowHandle()->transientParent(), c.owner->windowHandle());
            // Raised as it gets the keyboard, wherever the window manager left it.
            EXPECT_EQ(testing_support::RaisesOnActivation(*w), 1);
            w->hide();
        }
        modal.hide();
        unwaited.hide();
        lone_unwaited.hide();
    }
    main.hide();
    tool.hide();
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(platform::DialogOwner(), nullptr) << "the program shows no window";
}

// A box nobody waits for belongs to the main window, whichever window is
// active when it comes: that window (another such box, a dialog deleted once
// answered) may go first, and the box stays open.
TEST(QtDialogService, ABoxNobodyWaitsForOutlivesTheWindowActiveWhenItCame) {
    QMainWindow main;
    main.resize(300, 200);
    main.show();
    platform::SetDialogMainWindow(&main);
    platform::QtDialogService service;
    const auto open_box = [](const char* text) -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == text) return box;
        return nullptr;
    };
    const auto shown = [&](const char* text) {
        service.ShowWithoutWaiting(MessageKind::Plain, text);
        QCoreApplication::processEvents();
        return open_box(text);
    };
    const struct {
        const char* what;
        // Opens the window active when the box comes; closing it deletes it.
        std::function<QWidget*()> open;
        std::function<void(QWidget*)> close;
    } cases[] = {
        {"another box nobody waits for", [&]() -> QWidget* { return shown("Settings value 'a' could not be written"); },
         [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); }},
        {"a dialog deleted once answered",
         [&]() -> QWidget* {
             auto* dialog = new QFileDialog(&main);
             dialog->open();
             return dialog;
         },
         [](QWidget* w) { delete w; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setActiveWindow(&main);
        QPointer<QWidget> active = c.open();
        ASSERT_FALSE(active.isNull());
        QApplication::setActiveWindow(active);
        QPointer<QMessageBox> box = shown("Settings value 'b' could not be written");
        ASSERT_FALSE(box.isNull());
        EXPECT_EQ(box->parentWidget(), &main);
        EXPECT_EQ(box->windowHandle()->transientParent(), main.windowHandle());
        c.close(active);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(active.isNull());
        ASSERT_FALSE(box.isNull()) << "went with the window active when it came";
        EXPECT_TRUE(box->isVisible());
        box->button(QMessageBox::Ok)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull());
    }
    QApplication::setActiveWindow(nullptr);
}

TEST(QtDialogService, FileFiltersKeepTheirOrderAndPatterns) {
    const auto filters = platform::ParseFileFilters(
        "All known types|*.vms;*.tif|TIFF images (*.tif;*.tiff)|*.tif;*.tiff|All files (*.*)|*.*|dangling");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[1], (platform::FileFilter{"TIFF images (*.tif;*.tiff)", "*.tif;*.tiff"}));
    const QStringList names = platform::QtNameFilters(filters);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], "All known types (*.vms *.tif)");
    EXPECT_EQ(names[1], "TIFF images (*.tif *.tiff)");
    EXPECT_EQ(names[2], "All files (*.*)");
}

// Both file dialogs are Qt's own, on top of nothing, and start where and with
// what they were given.
TEST(QtDialogService, FileDialogsStartWhereTheyWereAsked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const std::vector<platform::FileFilter> filters = {{"TIFF images", "*.tif;*.tiff"}, {"All files", "*.*"}};
    const struct {
        platform::FileDialogKind kind;
        std::string start;
        int filter;
        const char* caption;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        const char* selected_filter;
        const char* chosen;  // the file name chosen at the start, "" for none
    } cases[] = {
        {platform::FileDialogKind::Open, folder, 0, "Open", QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
         "TIFF images (*.tif *.tiff)", ""},
        {platform::FileDialogKind::Save, folder, 1, "Save As", QFileDialog::AcceptSave, QFileDialog::AnyFile,
         "All files (*.*)", ""},
        {platform::FileDialogKind::Save, folder + "/picture.tif", 0, "Save As", QFileDialog::AcceptSave,
         QFileDialog::AnyFile, "TIFF images (*.tif *.tiff)", "picture.tif"},
        {platform::FileDialogKind::Save, folder, 7, "Save As", QFileDialog::AcceptSave, QFileDialog::AnyFile,
         "TIFF images (*.tif *.tiff)", ""},  // a filter out of range: the first
    };
    for (const auto& c : cases) {
        const auto dialog = platform::MakeFileDialog(c.kind, c.start, filters, c.filter);
        SCOPED_TRACE(c.start + " " + std::to_string(c.filter));
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->windowTitle(), c.caption);
        EXPECT_EQ(dialog->acceptMode(), c.accept);
        EXPECT_EQ(dialog->fileMode(), c.mode);
        EXPECT_EQ(dialog->nameFilters().size(), 2);
        EXPECT_EQ(dialog->selectedNameFilter(), c.selected_filter);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        const QStringList chosen = dialog->selectedFiles();
        if (*c.chosen) {
            ASSERT_EQ(chosen.size(), 1);
            EXPECT_EQ(QFileInfo(chosen[0]).fileName(), c.chosen);
        }
    }
}

// The file dialog's answer comes back as the service's: the chosen file, the
// chosen type, and nothing on cancel.
TEST(QtDialogService, SaveFileReturnsTheChosenFileAndType) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::QtDialogService service;
    const std::vector<platform::FileFilter> filters = {{"TIFF images", "*.tif"}, {"PNG images", "*.png"}};
    const std::string wanted = QFile::encodeName(dir.filePath("out.png")).toStdString();
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter("PNG images (*.png)");
        dialog->selectFile(dir.filePath("out.png"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    int type = 0;
    EXPECT_EQ(service.SaveFile(QFile::encodeName(dir.path()).toStdString(), filters, &type), wanted);
    EXPECT_EQ(type, 1);
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    EXPECT_EQ(service.OpenFile(QFile::encodeName(dir.path()).toStdString(), filters), "");
}
