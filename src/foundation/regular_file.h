// Files that commands and scripts name are read only when they are regular
// files, and text lines from them have a length cap: a FIFO, a device or an
// endless line must not hold the GUI thread.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace ubrix {

// True when path names a regular file that can be opened for reading. The
// check opens it without blocking, so a FIFO without a writer, a device or a
// directory gives false at once.
bool IsRegularFile(const std::string& path);

// The longest text line a batch job or LUT file may hold.
constexpr std::size_t kMaxTextLineLength = 64 * 1024;

// Reads the next line into line, without its LF. False at the end of the
// input (no characters left). A line longer than max_length throws
// ubrix::io_error with the standard text: the rest of the input is not read.
// A failing stream buffer sets badbit and gives false, as std::getline does.
bool ReadTextLine(std::istream& in, std::string& line, std::size_t max_length = kMaxTextLineLength);

}  // namespace ubrix
