#include "platform/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

// As the system counts a loop of links.
constexpr int kMaxLinkHops = 40;

int SyncDescriptor(int fd) {
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

std::string FolderOf(const std::string& path) {
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Six characters for a temporary's name; a clash is met by O_EXCL and another try.
std::string RandomSuffix() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t v = std::uint64_t(::getpid()) * 0x9E3779B97F4A7C15ull ^
                      std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (counter.fetch_add(1) << 24);
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'x');
    for (char& c : s) {
        c = digits[v % 62];
        v /= 62;
    }
    return s;
}

// Creates the temporary, never through a link nor over anything that stands
// at its name (0666 less the umask, as a plain create would make the file).
int CreateTemporary(const std::string& target, FileReplacement::Temporary temporary, std::string* temp,
                    FileDescriptor* fd) {
    // *temp names the temporary only once it is this replacement's, as the
    // replacement removes what it names.
    if (temporary == FileReplacement::Temporary::Fixed) {
        const std::string name = FixedTemporaryOf(target);
        struct stat left {};
        if (::lstat(name.c_str(), &left) == 0) {
            // A killed writer's leftover goes; anything else at the name stays.
            if (!S_ISREG(left.st_mode)) return EINVAL;
            if (::unlink(name.c_str()) != 0) return errno;
        }
        OpenedFile made = OpenRegular(name, O_WRONLY, Creation::Only);
        if (made.result != OpenResult::Opened) return made.error != 0 ? made.error : EINVAL;
        *temp = name;
        *fd = std::move(made.fd);
        return 0;
    }
    const fs::path t(target);
    // The temporary name adds eight characters to the target's; a target name
    // near the 255-byte limit gives up its tail so that its temporary fits.
    std::string base = t.filename().string();
    if (base.size() > 255 - 8) base.resize(255 - 8);
    const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = (folder / ("." + base + "." + RandomSuffix())).string();
        OpenedFile made = OpenRegular(name, O_WRONLY, Creation::Only);
        if (made.result == OpenResult::Opened) {
            *temp = name;
            *fd = std::move(made.fd);
            return 0;
        }
        if (made.error != EEXIST) return made.error != 0 ? made.error : EINVAL;
    }
    return EEXIST;
}

}  // namespace

int ResolveLinks(const std::string& target, std::string* resolved) {
    std::string path = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = path;
            return 0;
        }
        if (hops == kMaxLinkHops) return ELOOP;
        std::vector<char> buffer(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (std::size_t(n) >= buffer.size()) return ENAMETOOLONG;
        const fs::path link_text(std::string(buffer.data(), std::size_t(n)));
        const fs::path here(path);
        path = (link_text.is_absolute() || !here.has_parent_path() ? link_text : here.parent_path() / link_text)
                   .string();
    }
}

FileReplacement::~FileReplacement() {
    fd_.Close();
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

int FileReplacement::Begin(const std::string& given, Temporary temporary) {
    if (given.empty()) return ENOENT;
    if (const int error = ResolveLinks(given, &target_); error != 0) return error;
    struct stat existing {};
    const bool exists = ::lstat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) return EINVAL;
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    }
    if (const int error = CreateTemporary(target_, temporary, &temp_, &fd_); error != 0) return error;
    if (!exists) return 0;
    // The replacement keeps what its owner set: a file kept private (0600)
    // stays private, one of another owner keeps that owner where the system
    // lets this process give it (root; the group for a member of it).
    struct stat made {};
    if (::fstat(fd_.get(), &made) != 0) return errno;
    if (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) {
        // Where neither is permitted, the new file is this user's, as any file it makes.
        const bool owned = ::fchown(fd_.get(), existing.st_uid, existing.st_gid) == 0 ||
                           ::fchown(fd_.get(), static_cast<uid_t>(-1), existing.st_gid) == 0;
        (void)owned;
    }
    // After the owner, since a change of owner clears the set-id bits.
    if (::fchmod(fd_.get(), existing.st_mode & 07777) != 0) return errno;
    return 0;
}

int FileReplacement::Commit() {
    if (committed_ || temp_.empty()) return EINVAL;
    // The data reaches the disk before the name does: otherwise a power cut
    // soon after the rename can leave an empty or partial file where a good
    // one stood. A failing close (a network file system's write-back) is a
    // failed write too.
    int error = SyncDescriptor(fd_.get());
    const int closed = fd_.Close();
    if (error == 0) error = closed;
    if (error != 0) return error;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
    committed_ = true;
    // The rename itself lives in the folder. A folder without read permission
    // cannot be opened to flush; nothing to do then.
    FileDescriptor folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return 0;
    return SyncDescriptor(folder.get());
}

}  // namespace platform
