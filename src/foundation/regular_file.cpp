#include "foundation/regular_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "foundation/exceptions.h"

namespace ubrix {

StdioFile OpenStdioDuplicate(int fd, const char* mode) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw io_error(io_error_message);
    StdioFile file(::fdopen(copy, mode));
    if (!file) {
        ::close(copy);
        throw io_error(io_error_message);
    }
    return file;
}

StdioFile RegularFile::OpenStdio() const {
    StdioFile file = OpenStdioDuplicate(fd_.get(), "rb");
    // A duplicate shares the file position, hence the rewind.
    if (fseeko(file.get(), 0, SEEK_SET) != 0) throw io_error(io_error_message);
    return file;
}

RegularFile OpenRegularFile(const std::string& path) {
    platform::OpenedFile opened = platform::OpenRegular(path, O_RDONLY);
    if (opened.result != platform::OpenResult::Opened) throw io_error(io_error_message);
    // The descriptor stays owned throughout: a failed copy of the name closes it.
    std::string name = path;
    return RegularFile(std::move(opened.fd), std::move(name), static_cast<std::uint64_t>(opened.status.st_size));
}

namespace {

// An exclusive flock on an export file while one record is written: every
// instance appending to the file takes it, so no other instance's record
// lands amid this one, nor between this one's write and its taking back. A
// holder that never lets go (another program, an instance stopped with
// Ctrl+Z) is waited for about a second, on the window's thread; the record
// is then written without it, and so are the file's later records unless
// the lock is free at once: an export waits that second once, not at every
// record.
class RecordLock {
public:
    RecordLock(int fd, bool* waited_out) : fd_(fd) {
        // By the clock, not by a count of pauses, which a busy machine stretches.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        const timespec pause{0, 5'000'000};
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return;  // no flock on this file system
            if (*waited_out || std::chrono::steady_clock::now() >= give_up) break;
            ::nanosleep(&pause, nullptr);
        }
        *waited_out = true;
    }
    ~RecordLock() {
        if (held_) ::flock(fd_, LOCK_UN);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

private:
    int fd_;
    bool held_ = false;
};

}  // namespace

void AppendingFile::Write(const std::string& text) {
    if (!fd_.valid()) throw io_error(io_error_message);
    const RecordLock lock(fd_.get(), &lock_waited_out_);
    // Where this record's bytes went: each write of O_APPEND lands at the
    // file's end and leaves the offset after it. Only a record whose pieces
    // stand together at the file's end is taken back, so bytes another
    // writer appended meanwhile (one that takes no lock) are never cut.
    off_t first = -1, end = -1;
    bool together = true;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_.get(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            struct stat now {};
            // Shortening needs no room, so it works where the write did not.
            if (first >= 0 && together && ::fstat(fd_.get(), &now) == 0 && now.st_size == end) {
                const bool taken_back = ::ftruncate(fd_.get(), first) == 0;
                (void)taken_back;
            }
            throw io_error(io_error_message);
        }
        const off_t after = ::lseek(fd_.get(), 0, SEEK_CUR);
        const off_t start = after - static_cast<off_t>(n);
        if (after < 0 || (first >= 0 && start != end)) together = false;
        if (first < 0) first = start;
        end = after;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AppendingFile::Close() {
    if (fd_.Close() != 0) throw io_error(io_error_message);
}

AppendingFile OpenRegularFileToAppend(const std::string& path) {
    platform::OpenedFile opened = platform::OpenRegular(path, O_WRONLY | O_APPEND, platform::Creation::IfMissing);
    if (opened.result != platform::OpenResult::Opened) throw io_error(io_error_message);
    return AppendingFile(std::move(opened.fd));
}

RegularFileStream::RegularFileStream(const RegularFile& file) : std::istream(nullptr), buffer_(file.fd()) {
    rdbuf(&buffer_);
}

RegularFileStream::Buffer::int_type RegularFileStream::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        const ssize_t got = ::pread(fd_, data_.data(), data_.size(), static_cast<off_t>(offset_));
        if (got < 0 && errno == EINTR) continue;
        // The stream catches this and marks itself bad.
        if (got < 0) throw io_error(io_error_message);
        if (got == 0) return traits_type::eof();
        offset_ += static_cast<std::uint64_t>(got);
        setg(data_.data(), data_.data(), data_.data() + got);
        return traits_type::to_int_type(*gptr());
    }
}

bool ReadTextLine(std::istream& in, std::string& line, std::size_t max_length) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || !in.good()) {
        in.setstate(std::ios::failbit | std::ios::eofbit);
        return false;
    }
    for (;;) {
        int c;
        // As getline does: a failing buffer marks the stream bad, the caller reports it.
        try {
            c = buffer->sbumpc();
        } catch (...) {
            in.setstate(std::ios::badbit);
            return false;
        }
        if (c == std::char_traits<char>::eof()) {
            in.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n') return true;
        if (line.size() == max_length) throw io_error(io_error_message);
        line.push_back(static_cast<char>(c));
    }
}

}  // namespace ubrix
