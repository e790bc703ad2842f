// Files that commands and scripts name are opened once, checked on the open
// descriptor and read from it, and text lines from them have a length cap: a
// FIFO, a device or an endless line must not hold the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace ubrix {

struct StdioCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;

// A regular file opened for reading; every read of it goes through this
// descriptor, so what was checked is what is read. Closed by the destructor.
class RegularFile {
public:
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    ~RegularFile();

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // The size at the open.
    std::uint64_t size() const { return size_; }
    // A stdio stream of its own over the file, at its start. Closing it
    // leaves this descriptor open. Throws ubrix::io_error.
    StdioFile OpenStdio() const;

private:
    friend RegularFile OpenRegularFile(const std::string& path);
    RegularFile(int fd, std::string name, std::uint64_t size) : fd_(fd), name_(std::move(name)), size_(size) {}

    int fd_;
    std::string name_;
    std::uint64_t size_;
};

// Opens path for reading without blocking (a FIFO without a writer, a device
// or a directory returns at once), requires the open descriptor to be a
// regular file and makes it blocking again for the reader. Throws
// ubrix::io_error with the standard text otherwise.
RegularFile OpenRegularFile(const std::string& path);

// Test seam: called with the path before the open and after the check, so a
// test can replace the file at the moment a check by name would race.
enum class OpenStage { BeforeOpen, AfterCheck };
void SetOpenHookForTesting(std::function<void(OpenStage, const std::string&)> hook);

// An input stream over a RegularFile from its start, read with pread so that
// it keeps a position of its own. A read error marks the stream bad.
class RegularFileStream : public std::istream {
public:
    explicit RegularFileStream(const RegularFile& file);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd) : fd_(fd), data_(64 * 1024) {}

    protected:
        int_type underflow() override;

    private:
        int fd_;
        std::uint64_t offset_ = 0;
        std::vector<char> data_;
    };
    Buffer buffer_;
};

// The longest text line a batch job or LUT file may hold.
constexpr std::size_t kMaxTextLineLength = 64 * 1024;

// Reads the next line into line, without its LF. False at the end of the
// input (no characters left). A line longer than max_length throws
// ubrix::io_error with the standard text: the rest of the input is not read.
// A failing stream buffer sets badbit and gives false, as std::getline does.
bool ReadTextLine(std::istream& in, std::string& line, std::size_t max_length = kMaxTextLineLength);

}  // namespace ubrix
