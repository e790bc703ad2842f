// The one way the program opens a file by name on its own behalf, and the one
// way it writes a buffer whole: only a regular file is ever opened, so a
// FIFO, a device or an endless file at a name can neither block nor be acted on.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace platform {

// An owned file descriptor. The destructor closes it unchecked; Close where
// the close's outcome matters.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // 0, or the error number of a failed close. The descriptor is gone
    // either way (EINTR included), so a second Close gives 0.
    int Close();

private:
    int fd_ = -1;
};

enum class OpenResult { Opened, Missing, NotRegular, Failed };

// What a name may hold for an open: an existing regular file only; that or
// nothing (then a new file is made, 0666 less the umask); nothing only.
enum class Creation { Never, IfMissing, Only };

struct OpenedFile {
    FileDescriptor fd;
    OpenResult result = OpenResult::Failed;
    int error = 0;          // the error number behind Missing and Failed
    struct stat status {};  // the open file's, when Opened
};

// Opens path with access (O_RDONLY, O_WRONLY or O_RDWR, perhaps O_APPEND or
// O_TRUNC) when it names a regular file, also through links. Anything else
// (a device, a FIFO, a folder, a link to one of them, and with creation a
// link that names nothing) is refused by name and never opened, since
// opening a device can act on it. The open does not block and takes no
// controlling terminal, should the name change in between; a file to make
// must still be missing (O_EXCL). The descriptor must then be a regular file
// and the one checked by name: when another writer renamed a new file over
// the name in between, the check starts again with what the name now holds
// (a few times; a name that keeps changing is refused). The descriptor is
// close-on-exec and blocking.
OpenedFile OpenRegular(const std::string& path, int access, Creation creation = Creation::Never);

// Writes all of data to fd; 0, or the error number of the failing write
// (EIO for one that wrote nothing). EINTR is retried.
int WriteAll(int fd, const void* data, std::size_t size);

// The tests' seam in the opener: called with the path after the check by name
// (just before the open) and after the check of the descriptor, so a test can
// replace the file at the moment a check would race. Only the tests define it
// (tests/support/open_watch.cpp). In the program the weak reference stays
// unresolved: there is no hook to set, and each open pays one comparison with
// a null address fixed at link time.
enum class OpenStage { BeforeOpen, AfterCheck };
void OpenHookForTesting(OpenStage stage, const std::string& path) __attribute__((weak));

}  // namespace platform
