// Seeing whether a named file was opened: the tests' definition of the
// opener's hook, a watch that tells any open of a file, by any code, and a
// guard that frees an open left waiting on a FIFO.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/regular_file.h"  // ubrix::OpenStage, as the tests name it
#include "platform/regular_open.h"

namespace testing_support {

// Replaces the opener's hook (platform::OpenHookForTesting); nullptr removes
// it. Set and called on the test's thread.
void SetOpenHook(std::function<void(platform::OpenStage, const std::string&)> hook);

// Tells whether the file a path names was opened since the watch began,
// through any name and by anything in the process (inotify's open event).
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool Opened();

private:
    int fd_;
};

// Frees any open of the FIFO at path that waits for its other end: once the
// grace time has passed, the guard opens the FIFO for reading and writing
// (which never waits) and holds it until destroyed, so a call that would
// block fails its test instead of hanging it.
class FifoUnblocker {
public:
    explicit FifoUnblocker(std::string path, std::chrono::milliseconds grace = std::chrono::seconds(2));
    ~FifoUnblocker();
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;
    // Ends the guard; true when it had to open the FIFO. Call once the code
    // under test has returned.
    bool Fired();

private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    int fd_ = -1;
    std::thread thread_;
};

}  // namespace testing_support
