// The one road for every modal box of the program (errors, warnings, questions).
// The real service shows Qt message boxes; tests and batch runs install their own.
#pragma once

#include <string>

namespace platform {

enum class MessageKind { Error, Warning, Information, Plain };
enum class Buttons { Ok, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Yes, No, Cancel, Retry };

class DialogService {
public:
    virtual ~DialogService() = default;
    // A box with one OK button; returns when it is closed.
    virtual void Show(MessageKind kind, const std::string& text) = 0;
    // A question with the given buttons; returns the button pressed.
    virtual Answer Ask(MessageKind kind, const std::string& text, Buttons buttons) = 0;
};

// The installed service. Before anything is installed (and before a
// QApplication exists) it writes to standard error and answers with the
// first button of the set.
DialogService& Dialogs();

// The first button of a set (Ok, Yes, Retry): what a service answers when
// nobody is there to choose.
Answer FirstAnswer(Buttons buttons);

// Installs a service (not owned); nullptr restores the standard-error one.
void SetDialogService(DialogService* service);

// The standard-error service itself (the fallback of the real service when no
// QApplication exists, for instance during start-up and after shutdown).
DialogService& StderrDialogs();

// The class library's plain message box: the application's title as caption,
// no icon, one OK button.
void ShowMessage(const std::string& text);

}  // namespace platform
