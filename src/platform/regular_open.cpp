#include "platform/regular_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

void CallHook(OpenStage stage, const std::string& path) {
    if (OpenHookForTesting) OpenHookForTesting(stage, path);
}

// A rename over the name between the check and the open is another writer's
// normal work; a name that changes at every look is refused.
constexpr int kOpenAttempts = 4;

OpenedFile Refused(OpenResult result, int error) {
    OpenedFile r;
    r.result = result;
    r.error = error;
    return r;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(Release());
    return result == 0 ? 0 : errno;
}

OpenedFile OpenRegular(const std::string& path, int access, Creation creation) {
    if (path.empty()) return Refused(OpenResult::Missing, ENOENT);
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        struct stat named {};
        const bool exists = ::stat(path.c_str(), &named) == 0;
        if (!exists) {
            const int error = errno;
            // A link that names nothing is no free name: creating through it
            // would make whatever its target names.
            struct stat link {};
            const bool dangling = error == ENOENT && ::lstat(path.c_str(), &link) == 0;
            if (error != ENOENT) return Refused(OpenResult::Failed, error);
            if (creation == Creation::Never) return Refused(OpenResult::Missing, ENOENT);
            if (dangling) return Refused(OpenResult::Failed, EEXIST);
        } else if (creation == Creation::Only) {
            return Refused(OpenResult::Failed, EEXIST);
        } else if (!S_ISREG(named.st_mode)) {
            return Refused(OpenResult::NotRegular, 0);
        }
        CallHook(OpenStage::BeforeOpen, path);
        // Should the name have become a FIFO or a terminal since: O_NONBLOCK,
        // as opening a FIFO would wait for its other end, and O_NOCTTY. A file
        // to create must still be missing (O_EXCL), so nothing made in between
        // is opened; nor is a link followed to create its target.
        const int create = exists ? 0 : O_CREAT | O_EXCL;
        FileDescriptor fd(::open(path.c_str(), access | create | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
        if (!fd.valid()) {
            const int error = errno;
            // Gone since the check, or made by another creator: look again.
            if ((exists && error == ENOENT) || (!exists && error == EEXIST && creation != Creation::Only)) continue;
            return Refused(OpenResult::Failed, error);
        }
        OpenedFile opened;
        if (::fstat(fd.get(), &opened.status) != 0) return Refused(OpenResult::Failed, errno);
        if (!S_ISREG(opened.status.st_mode)) return Refused(OpenResult::NotRegular, 0);
        if (exists && (opened.status.st_dev != named.st_dev || opened.status.st_ino != named.st_ino)) continue;
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Refused(OpenResult::Failed, errno);
        opened.fd = std::move(fd);
        opened.result = OpenResult::Opened;
        CallHook(OpenStage::AfterCheck, path);
        return opened;
    }
    return Refused(OpenResult::Failed, EAGAIN);
}

int WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace platform
