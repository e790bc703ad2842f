// Files that commands and scripts name, and those the program appends to on
// its own, are checked by name before they are opened, opened once, checked
// again on the open descriptor and read or written through it, and text lines
// from them have a length cap: a FIFO, a device or an endless line must
// neither be acted on nor hold the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/regular_open.h"

namespace ubrix {

struct StdioCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;

// A stdio stream in mode over a duplicate (close-on-exec) of fd, which stays
// open when the stream is closed. Throws ubrix::io_error.
StdioFile OpenStdioDuplicate(int fd, const char* mode);

// A regular file opened for reading; every read of it goes through this
// descriptor, so what was checked is what is read. Closed by the destructor.
class RegularFile {
public:
    RegularFile(RegularFile&& other) noexcept = default;
    RegularFile& operator=(RegularFile&&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    // The size at the open.
    std::uint64_t size() const { return size_; }
    // A stdio stream over a duplicate of this descriptor, rewound to the
    // start. The duplicate shares the file offset with this descriptor and
    // with every other such stream, so only one of them may be read at a
    // time (pread, as RegularFileStream reads, leaves the offset alone).
    // Closing it leaves this descriptor open. Throws ubrix::io_error.
    StdioFile OpenStdio() const;

private:
    friend RegularFile OpenRegularFile(const std::string& path);
    RegularFile(platform::FileDescriptor fd, std::string name, std::uint64_t size) noexcept
        : fd_(std::move(fd)), name_(std::move(name)), size_(size) {}

    platform::FileDescriptor fd_;
    std::string name_;
    std::uint64_t size_;
};

// Opens path for reading as every file of the program is opened
// (platform::OpenRegular): only a regular file, also through links; anything
// else at the name (a device, a FIFO, a folder, a link to one of them) is
// refused by name and never opened, since opening a device can act on it (a
// tape rewinds on close, a serial line raises its lines). Throws
// ubrix::io_error with the standard text otherwise.
RegularFile OpenRegularFile(const std::string& path);

// A regular file opened for appending, unbuffered: each Write goes to the
// file's end at once, whole or not at all. Closed by the destructor,
// unchecked; Close first where the close's outcome matters.
class AppendingFile {
public:
    AppendingFile(AppendingFile&& other) noexcept = default;
    AppendingFile& operator=(AppendingFile&&) = delete;

    // All of text, or ubrix::io_error with the standard text and this
    // record's bytes taken back: a record the disk refused (full, or past a
    // file-size limit) leaves nothing of itself. Another instance may append
    // to the same file: each record is written under an flock of the file,
    // and only bytes of this record that still end the file are cut, never
    // another writer's. A lock held on for a second is waited for once per
    // file: the record, and later ones that find it taken, go without it.
    void Write(const std::string& text);
    // Closes the file; ubrix::io_error when the close reports a failure. The
    // descriptor is released either way: a later Close does nothing, a later
    // Write fails.
    void Close();

private:
    friend AppendingFile OpenRegularFileToAppend(const std::string& path);
    explicit AppendingFile(platform::FileDescriptor fd) noexcept : fd_(std::move(fd)) {}

    platform::FileDescriptor fd_;
    bool lock_waited_out_ = false;  // a record's wait for the flock ran out
};

// Opens path for appending when it names a regular file, or creates it (mode
// 0666 less the umask) when nothing has that name. Anything else is refused
// by name and never opened, as OpenRegularFile refuses it; so is a link that
// names nothing, since creating through it could meet whatever appears at
// its target. The descriptor is close-on-exec. Throws ubrix::io_error with
// the standard text.
AppendingFile OpenRegularFileToAppend(const std::string& path);

// The opener's seam for the tests (platform::OpenHookForTesting).
using platform::OpenStage;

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
