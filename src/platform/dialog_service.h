// The one road for every modal box of the program (errors, warnings, questions).
// The real service shows Qt message boxes; tests and batch runs install their own.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class MessageKind { Error, Warning, Information, Plain, Question };
enum class Buttons { Ok, YesNo, YesNoCancel, RetryCancel, YesCancel };
enum class Answer { Ok, Yes, No, Cancel, Retry };

// One entry of a file dialog's type list: "TIFF images (*.tif;*.tiff)" and "*.tif;*.tiff".
struct FileFilter {
    std::string description;
    std::string patterns;  // ';'-separated
    bool operator==(const FileFilter&) const = default;
};

// Splits the class library's filter text "desc|patterns|desc|patterns|..." into entries;
// a trailing description without patterns is dropped.
std::vector<FileFilter> ParseFileFilters(const std::string& text);

class DialogService {
public:
    virtual ~DialogService() = default;
    // A box with one OK button; returns when it is closed.
    virtual void Show(MessageKind kind, const std::string& text) = 0;
    // A box with one OK button that nobody waits for: the call returns at once
    // and the box stays until the user closes it, so a failure met inside a
    // command or an event holds up neither. Where nothing waits anyway (standard
    // error, batch), the base shows it as Show does.
    virtual void ShowWithoutWaiting(MessageKind kind, const std::string& text);
    // A question with the given buttons; returns the button pressed.
    virtual Answer Ask(MessageKind kind, const std::string& text, Buttons buttons) = 0;
    // File dialogs. folder is where the dialog starts ("" = its own default);
    // a file name there starts the dialog in its folder with that file chosen.
    // The result is the chosen file name as bytes, "" when the user cancelled.
    // A service without file dialogs (standard error, batch) always cancels.
    virtual std::string OpenFile(const std::string& folder, const std::vector<FileFilter>& filters);
    // selected_filter: in, the entry shown first (0-based); out, the entry the
    // user chose (unchanged on cancel). May be null.
    virtual std::string SaveFile(const std::string& folder, const std::vector<FileFilter>& filters,
                                 int* selected_filter);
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
// The same box through ShowWithoutWaiting.
void ShowMessageWithoutWaiting(const std::string& text);

}  // namespace platform
