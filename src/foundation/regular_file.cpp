#include "foundation/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

void AppendingFile::Write(const std::string& text) {
    if (!fd_.valid()) throw io_error(io_error_message);
    struct stat before {};
    if (::fstat(fd_.get(), &before) != 0) throw io_error(io_error_message);
    if (platform::WriteAll(fd_.get(), text.data(), text.size()) != 0) {
        // Shortening needs no room, so it works where the write did not.
        const bool taken_back = ::ftruncate(fd_.get(), before.st_size) == 0;
        (void)taken_back;
        throw io_error(io_error_message);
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
