// A file written under a temporary name beside its target and renamed over
// the target only once it is complete, so a failed or interrupted write
// never destroys an existing file or leaves a partial one behind: the
// program's one replacement (platform::FileReplacement) with its failures
// as ubrix::io_error.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/regular_file.h"
#include "platform/file_replacement.h"

namespace ubrix {

class ReplacingFile {
public:
    // Creates the temporary beside the file that target names (links
    // followed: the file they name is replaced, the links stay), with that
    // file's mode and, where permitted, its owner; ubrix::io_error when that
    // is not possible (no such folder, no write permission, an existing
    // target that may not be written, or one that is not a regular file: a
    // device node, a FIFO, a socket or a folder).
    explicit ReplacingFile(const std::string& target);
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The temporary's descriptor: the writer writes through it, or through
    // a duplicate (OpenStdio, or its own) that it closes before Commit.
    int fd() const { return file_.fd(); }
    // The file that Commit replaces (the given name with its links followed).
    const std::string& target() const { return file_.target(); }

    // All of data, or ubrix::io_error.
    void Write(const void* data, std::size_t size);
    // A buffered stream over a duplicate of the descriptor; the writer checks
    // its flush and close. Throws ubrix::io_error.
    StdioFile OpenStdio() const;

    // Flushes the temporary file to disk, closes it, renames it over the
    // target and flushes the folder; ubrix::io_error on failure. A failure
    // before the rename leaves the target as it was.
    void Commit();

private:
    platform::FileReplacement file_;
};

}  // namespace ubrix
