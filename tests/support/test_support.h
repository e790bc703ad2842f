// Helpers shared by the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialog_service.h"

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The folder of public sample files, or "" when it is not there (tests then skip).
// VUMA_REALDATA_DIR overrides the default place beside the checkout.
std::string RealDataDir();

// Records every box and answers questions from a script (then with the first button).
class RecordingDialogs : public platform::DialogService {
public:
    struct Box {
        platform::MessageKind kind;
        std::string text;
        platform::Buttons buttons;
        bool waited = true;  // false: shown through ShowWithoutWaiting
    };
    RecordingDialogs();
    ~RecordingDialogs() override;  // uninstalls itself
    void Show(platform::MessageKind kind, const std::string& text) override;
    void ShowWithoutWaiting(platform::MessageKind kind, const std::string& text) override;
    platform::Answer Ask(platform::MessageKind kind, const std::string& text, platform::Buttons buttons) override;
    std::string OpenFile(const std::string& folder, const std::vector<platform::FileFilter>& filters) override;
    std::string SaveFile(const std::string& folder, const std::vector<platform::FileFilter>& filters,
                         int* selected_filter) override;

    std::vector<Box> boxes;
    std::vector<platform::Answer> answers;  // consumed front to back

    // File dialogs: each request is recorded; the scripted answers are consumed
    // front to back, then every dialog is cancelled (an empty name).
    struct FileRequest {
        bool save;
        std::string folder;
        std::vector<platform::FileFilter> filters;
        int selected_filter;  // the entry shown first (0 for open dialogs)
    };
    struct FileAnswer {
        std::string name;        // "" = cancel
        int selected_filter = -1;  // save dialogs: the entry chosen; -1 keeps the caller's
    };
    std::vector<FileRequest> file_requests;
    std::vector<FileAnswer> file_answers;

};

// Number of open file descriptors of this process.
int OpenDescriptorCount();

// The UI decimal separator and, for ',', the de_DE process locale, both
// restored when the case ends. have_locale() is false when de_DE is missing.
class LocaleCase {
public:
    explicit LocaleCase(char separator);
    ~LocaleCase();
    LocaleCase(const LocaleCase&) = delete;
    LocaleCase& operator=(const LocaleCase&) = delete;
    bool have_locale() const { return have_locale_; }

private:
    std::string saved_;
    bool have_locale_ = true;
};

}  // namespace testing_support
