// Seeing whether a named file was opened: the tests' definition of the
// opener's hook, and a watch that tells any open of a file, by any code.
#pragma once

#include <functional>
#include <string>

#include "foundation/regular_file.h"

namespace testing_support {

// Replaces the opener's hook (ubrix::OpenHookForTesting); nullptr removes
// it. Set and called on the test's thread.
void SetOpenHook(std::function<void(ubrix::OpenStage, const std::string&)> hook);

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

}  // namespace testing_support
