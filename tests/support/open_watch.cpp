#include "support/open_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

namespace {

std::function<void(platform::OpenStage, const std::string&)>& Hook() {
    static std::function<void(platform::OpenStage, const std::string&)> hook;
    return hook;
}

}  // namespace

// The definition of the opener's seam. It is weak as well, as its declaration
// makes it; being the only definition, it is what the opener's reference
// resolves to wherever this file is linked in (with SetOpenHook).
void platform::OpenHookForTesting(platform::OpenStage stage, const std::string& path) {
    if (Hook()) Hook()(stage, path);
}

namespace testing_support {

void SetOpenHook(std::function<void(platform::OpenStage, const std::string&)> hook) { Hook() = std::move(hook); }

OpenWatch::OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) {
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("cannot watch " + path);
    }
}

OpenWatch::~OpenWatch() { ::close(fd_); }

bool OpenWatch::Opened() {
    alignas(inotify_event) char events[4096];
    bool opened = false;
    while (::read(fd_, events, sizeof events) > 0) opened = true;
    return opened;
}

FifoUnblocker::FifoUnblocker(std::string path, std::chrono::milliseconds grace)
    : path_(std::move(path)), thread_([this, grace] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (wake_.wait_for(lock, grace, [this] { return done_; })) return;
          fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
          fired_ = true;
      }) {}

FifoUnblocker::~FifoUnblocker() {
    Fired();
    if (fd_ >= 0) ::close(fd_);
}

bool FifoUnblocker::Fired() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
}

}  // namespace testing_support
