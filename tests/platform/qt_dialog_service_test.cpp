// The Qt dialog service: the box each kind becomes, and the button pressed
// coming back as the answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "platform/qt_dialog_service.h"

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
