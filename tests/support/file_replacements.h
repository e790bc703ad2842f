// Counting the writes of a file that is replaced whole (a temporary renamed
// over it), by any code in the process, from the watch's start.
#pragma once

#include <string>

namespace testing_support {

class FileReplacements {
public:
    // Watches the folder of path (which must exist) for renames onto its name.
    explicit FileReplacements(const std::string& path);
    ~FileReplacements();
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    // The replacements since the watch began.
    int Count();

private:
    int fd_;
    std::string name_;
    int count_ = 0;
};

}  // namespace testing_support
