/*
 * Counts renames onto one file name through an inotify watch on its folder. The constructor starts
 * the watch, and Count reads the events queued since the last call and adds the matching ones to a
 * running total.
 */
#include "support/file_replacements.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

FileReplacements::FileReplacements(const std::string& path)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::filesystem::path(path).filename().string()) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (fd_ < 0 || ::inotify_add_watch(fd_, folder.empty() ? "." : folder.c_str(), IN_MOVED_TO) < 0) {
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("cannot watch " + path);
    }
}

FileReplacements::~FileReplacements() { ::close(fd_); }

int FileReplacements::Count() {
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            const char* name = events + at + sizeof event;
            // The name is padded with null bytes, so it is compared as a C string, while the step
            // below uses the full padded length.
            if (event.len > 0 && name_ == name) ++count_;
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return count_;
}

}  // namespace testing_support
