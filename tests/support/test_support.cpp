/*
 * Gives tests a folder of their own, whole-file reading and writing, scripted dialogs, a
 * descriptor count and a switched locale. The folder, the installed dialog service and the locale
 * are tied to the lifetime of an object, whose destructor undoes the change, so these objects
 * belong on the test's stack or in its fixture.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/ui_locale.h"

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter tells apart folders of one process, the process id those of parallel runs,
        // and the random number those left by an earlier run with the same id.
        auto candidate = std::filesystem::temp_directory_path() /
                         ("vuma-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                          std::to_string(rd()));
        // False means the folder exists already: it is not taken over, since the destructor would
        // delete its contents, and another name is tried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Without owner rights on the folder its entries could not be removed. Errors go to ec because
    // a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A missing file and an empty one both give "".
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string RealDataDir() {
    std::string dir;
    if (const char* env = std::getenv("VUMA_REALDATA_DIR"))
        dir = env;
    else
        dir = VUMA_REALDATA_DEFAULT;
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

RecordingDialogs::RecordingDialogs() { platform::SetDialogService(this); }

RecordingDialogs::~RecordingDialogs() { platform::SetDialogService(nullptr); }

void RecordingDialogs::Show(platform::MessageKind kind, const std::string& text) {
    boxes.push_back({kind, text, platform::Buttons::Ok});
}

void RecordingDialogs::ShowWithoutWaiting(platform::MessageKind kind, const std::string& text) {
    boxes.push_back({kind, text, platform::Buttons::Ok, false});
}

platform::Answer RecordingDialogs::Ask(platform::MessageKind kind, const std::string& text,
                                       platform::Buttons buttons) {
    boxes.push_back({kind, text, buttons});
    if (!answers.empty()) {
        platform::Answer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    return platform::FirstAnswer(buttons);
}

std::string RecordingDialogs::OpenFile(const std::string& folder, const std::vector<platform::FileFilter>& filters) {
    // Recorded before the script is looked at, so a cancelled dialog counts as well.
    file_requests.push_back({false, folder, filters, 0});
    if (file_answers.empty()) return {};
    FileAnswer a = file_answers.front();
    file_answers.erase(file_answers.begin());
    return a.name;
}

std::string RecordingDialogs::SaveFile(const std::string& folder, const std::vector<platform::FileFilter>& filters,
                                       int* selected_filter) {
    file_requests.push_back({true, folder, filters, selected_filter ? *selected_filter : 0});
    if (file_answers.empty()) return {};
    FileAnswer a = file_answers.front();
    file_answers.erase(file_answers.begin());
    // A cancelled dialog leaves the caller's filter as it was, even when the script names one.
    if (!a.name.empty() && selected_filter && a.selected_filter >= 0) *selected_filter = a.selected_filter;
    return a.name;
}

int OpenDescriptorCount() {
    int n = 0;
    // The iterator's own descriptor on this directory is counted too, so compare two counts rather
    // than rely on one.
    for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// The name is copied at once, as a later setlocale() may overwrite the string it returned.
LocaleCase::LocaleCase(char separator) : saved_(std::setlocale(LC_ALL, nullptr)) {
    platform::SetUiDecimalSeparator(separator);
    if (separator == ',') have_locale_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

LocaleCase::~LocaleCase() {
    std::setlocale(LC_ALL, saved_.c_str());
    platform::SetUiDecimalSeparator('.');
}

}  // namespace testing_support
