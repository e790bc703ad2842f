/*
 * Turns each non-zero result of the platform calls into io_error. The order is construct, write
 * through the descriptor or a duplicate, close duplicates, then Commit.
 */
#include "foundation/replacing_file.h"

#include "foundation/exceptions.h"

namespace ubrix {

ReplacingFile::ReplacingFile(const std::string& target) {
    if (file_.Begin(target) != 0) throw io_error(io_error_message);
}

void ReplacingFile::Write(const void* data, std::size_t size) {
    if (platform::WriteAll(file_.fd(), data, size) != 0) throw io_error(io_error_message);
}

StdioFile ReplacingFile::OpenStdio() const { return OpenStdioDuplicate(file_.fd(), "wb"); }

void ReplacingFile::Commit() {
    if (file_.Commit() != 0) throw io_error(io_error_message);
}

}  // namespace ubrix
