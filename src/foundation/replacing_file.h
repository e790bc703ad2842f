// A file written under a temporary name beside its target and renamed over
// the target only once it is complete, so a failed or interrupted write
// never destroys an existing file or leaves a partial one behind.
#pragma once

#include <string>

namespace ubrix {

class ReplacingFile {
public:
    // Creates an empty temporary file in the target's folder; ubrix::io_error
    // when that is not possible (no such folder, no write permission, an
    // existing target that may not be written, or one that is not a regular
    // file: a device node, a FIFO, a socket or a folder). A symbolic link is
    // followed: the file it names is replaced, the link stays.
    explicit ReplacingFile(const std::string& target);
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Where the writer writes; it must have closed the file before Commit.
    const std::string& temp_path() const { return temp_; }
    // The file that Commit replaces (the given name with its links followed).
    const std::string& target() const { return target_; }

    // Flushes the temporary file to disk, renames it over the target and
    // flushes the folder; ubrix::io_error on failure. A failure before the
    // rename leaves the target as it was.
    void Commit();

private:
    std::string target_;
    std::string temp_;
    bool committed_ = false;
};

}  // namespace ubrix
