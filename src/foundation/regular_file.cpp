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
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) throw io_error(io_error_message);
    CallHook(OpenStage::BeforeOpen, path);
    // Should the name have become a FIFO or a terminal since: O_NONBLOCK,
    // as opening a FIFO for reading would wait for a writer, and O_NOCTTY.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw io_error(io_error_message);
    RegularFile file(fd, path, 0);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino)
        throw io_error(io_error_message);
    file.size_ = static_cast<std::uint64_t>(opened.st_size);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw io_error(io_error_message);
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
