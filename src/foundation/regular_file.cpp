#include "foundation/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/exceptions.h"

namespace ubrix {

namespace {

void CallHook(OpenStage stage, const std::string& path) {
    if (OpenHookForTesting) OpenHookForTesting(stage, path);
}

// Closes the descriptor it holds unless it was released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The descriptor of path opened with access, when path names a regular file
// or, with may_create, names nothing (then the file is created); opened's
// status is the open file's. The descriptor blocks again, as the callers read
// and write it.
int OpenChecked(const std::string& path, int access, bool may_create, struct stat* opened) {
    struct stat named {};
    const bool exists = ::stat(path.c_str(), &named) == 0;
    if (exists ? !S_ISREG(named.st_mode) : !may_create || errno != ENOENT || path.empty())
        throw io_error(io_error_message);
    CallHook(OpenStage::BeforeOpen, path);
    // Should the name have become a FIFO or a terminal since: O_NONBLOCK,
    // as opening a FIFO would wait for its other end, and O_NOCTTY. A file
    // to create must still be missing (O_EXCL), so nothing made in between is
    // opened; nor is a dangling link followed to create its target.
    const int create = exists ? 0 : O_CREAT | O_EXCL;
    Descriptor fd(::open(path.c_str(), access | create | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.Get() < 0) throw io_error(io_error_message);
    if (::fstat(fd.Get(), opened) != 0 || !S_ISREG(opened->st_mode) ||
        (exists && (opened->st_dev != named.st_dev || opened->st_ino != named.st_ino)))
        throw io_error(io_error_message);
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw io_error(io_error_message);
    return fd.Release();
}

}  // namespace

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)), size_(other.size_) {
    other.fd_ = -1;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

StdioFile RegularFile::OpenStdio() const {
    // A duplicate shares the file position, hence the rewind.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw io_error(io_error_message);
    StdioFile file(::fdopen(copy, "rb"));
    if (!file) {
        ::close(copy);
        throw io_error(io_error_message);
    }
    if (fseeko(file.get(), 0, SEEK_SET) != 0) throw io_error(io_error_message);
    return file;
}

RegularFile OpenRegularFile(const std::string& path) {
    struct stat opened {};
    Descriptor fd(OpenChecked(path, O_RDONLY, false, &opened));
    RegularFile file(fd.Release(), path, static_cast<std::uint64_t>(opened.st_size));
    CallHook(OpenStage::AfterCheck, path);
    return file;
}

AppendingFile::~AppendingFile() {
    if (fd_ >= 0) ::close(fd_);
}

void AppendingFile::Write(const std::string& text) {
    if (fd_ < 0) throw io_error(io_error_message);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw io_error(io_error_message);
        written += static_cast<std::size_t>(n);
    }
}

void AppendingFile::Close() {
    if (fd_ < 0) return;
    // The descriptor is gone after close whatever it reports, EINTR included.
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) throw io_error(io_error_message);
}

AppendingFile OpenRegularFileToAppend(const std::string& path) {
    struct stat opened {};
    AppendingFile file(OpenChecked(path, O_WRONLY | O_APPEND, true, &opened));
    CallHook(OpenStage::AfterCheck, path);
    return file;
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
